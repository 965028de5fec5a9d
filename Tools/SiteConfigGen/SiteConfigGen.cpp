#include "Tools/SiteConfigGen/SiteConfigGenInternal.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <optional>

#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/ReplacementFile.h"

namespace {

// A text as one single-quoted shell word.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// A message the original program showed in a box: its caption, then the
// text.
void ShowMessage(const std::string& caption, const std::string& text) { std::cerr << caption << ": " << text; }

std::string OutputPath(const std::string& directory, const char* name) {
    return directory.empty() ? std::string(name) : directory + "/" + name;
}

// How writing a whole file ended.
enum class WriteResult { Written, CreateFailed, CloseFailed };

// Writes a whole file under a temporary name beside it and renames it over
// the old one: the folder may belong to the services' account, which could
// have put a link in the file's place, and the rename replaces such a link
// where opening the name would write through it (and give the file it names
// the mode). The mode is the new file's before a byte is written.
WriteResult WriteWholeFile(const std::string& path, const std::string& content, mode_t mode) {
    std::optional<ReplacementFile> file;
    try {
        file.emplace(FileLocation(path), ReplacementFile::Options{.mode = mode});
    } catch (const FileIOError&) {
        return WriteResult::CreateFailed;
    }
    try {
        file->GetFile().WriteAt(0, ConstData(content));
        file->Commit();
    } catch (const FileIOError&) {
        return WriteResult::CloseFailed;
    }
    return WriteResult::Written;
}

}  // namespace

std::string SiteConfigGenUsage() {
    return "SiteConfigGen\n\nusage:\n  siteconfiggen <installdir> <wwwrootdir> <server domain> <registrationURL> "
           "[<output directory>]\n"
           "                [--client-notifier <program>]\n\nexample:\n"
           "  siteconfiggen \"/opt/vantrel\" \"/opt/vantrel/wwwrootvnt\" \"server.example.com:52311\"\n"
           "                      \"http://server.example.com:52311/cgi-bin/vivazododuvo/clientregister.exe\"\n"
           "\n\noutput:\n  SiteConfigGen writes out two files, actionsite.config and\n"
           "  actionsitecommit.sh in the directory specified (or to the current\n"
           "  directory if none is specified on the command line).  If unable to write\n"
           "  to these files, SiteConfigGen will return a non-zero value, otherwise\n  it will return 0.\n"
           "\n  After each new version the script runs <installdir>/bin/ClientNotifier,\n"
           "  or the program --client-notifier names, to have the agents gather it.\n";
}

std::string InstalledClientNotifier(const std::string& installDirectory) {
    return installDirectory + "/bin/ClientNotifier";
}

std::string MakeActionSiteConfiguration(const std::string& serverDomain) {
    return std::string("# Automatically generated configuration file for an Viravoziri action site.\n") + "#\n" +
           "# MaxVersionsToDiff is set to 5 b/c for an action site we expect the clients\n" +
           "# to gather most versions of the site, and we want propagation to be fast.\n" + "\n" +
           "GatherLocation=http://" + serverDomain + "/vnsites/\n" + "NumDaysToDiff=7\n" + "MaxVersionsToDiff=5\n" +
           "CommitScriptPath=" + kCommitScriptName + "\n" + "MaxArchiveSites=6\n";
}

std::string MakeCommitScript(const SiteConfigGenArguments& arguments) {
    return "#!/bin/sh\n"
           "# -- This is an automatically generated commit script\n"
           "# -- The propagation server provides the following environment variables:\n"
           "# --    VNPROPSERVER_SITE_TAG, VNPROPSERVER_ARCHIVE_DIR,\n"
           "# --    VNPROPSERVER_NEWVERSION_DIR, VNPROPSERVER_NEWVERSION_NUMBER,\n"
           "# --    VNPROPSERVER_SITE_URL, VNPROPSERVER_MAXARCHIVESITES\n"
           "set -eu\n"
           "install_dir=" +
           ShellQuoted(arguments.installDirectory) + "\nwwwroot_dir=" + ShellQuoted(arguments.wwwRootDirectory) +
           "\nregistration_url=" + ShellQuoted(arguments.registrationURL) +
           "\nclient_notifier=" + ShellQuoted(arguments.clientNotifier) +
           "\n"
           "tag=\"$VNPROPSERVER_SITE_TAG\"\n"
           "number=\"$VNPROPSERVER_NEWVERSION_NUMBER\"\n"
           "sites=\"$wwwroot_dir/vnsites\"\n"
           "version_folder=\"$sites/${tag}_${number}\"\n"
           "\n"
           "# -- Keeps the versions <number> - <limit> + 1 to <number> of a site's folders\n"
           "# -- <tag>_<version> in a folder and deletes the others (a limit of 0 keeps all).\n"
           "purgeoldsitearchives() {\n"
           "    [ \"$1\" = byMaxSiteArchives ] || return 0\n"
           "    folder=$2; site=$3; newest=$4; limit=$5\n"
           "    [ \"$limit\" -gt 0 ] || return 0\n"
           "    oldest=$((newest - limit + 1))\n"
           "    for candidate in \"$folder/${site}_\"*; do\n"
           "        [ -d \"$candidate\" ] || continue\n"
           "        version=${candidate##*/${site}_}\n"
           "        case $version in ''|*[!0-9]*) continue ;; esac\n"
           "        if [ \"$version\" -gt \"$newest\" ] || [ \"$version\" -lt \"$oldest\" ]; then\n"
           "            rm -rf \"$candidate\"\n"
           "        fi\n"
           "    done\n"
           "}\n"
           "\n"
           "# -- First, create the .vng file. Temporary names carry the process id: the\n"
           "# -- next commit's script may run beside this one.\n"
           "mkdir -p \"$install_dir/SiteArchive/$tag\"\n"
           "vng=\"$install_dir/SiteArchive/$tag/$tag.vng\"\n"
           "printf '%s\\n%s\\n' \"$number\" \"$version_folder/\" > \"$vng.$$.tmp\"\n"
           "mv -f \"$vng.$$.tmp\" \"$vng\"\n"
           "\n"
           "# -- Create a directory under vnsites to copy the new version into; it gets\n"
           "# -- its name only once the copy is complete.\n"
           "mkdir -p \"$sites\"\n"
           "partial=\"$sites/.${tag}_${number}.partial\"\n"
           "rm -rf \"$partial\"\n"
           "mkdir \"$partial\"\n"
           "\n"
           "# -- Do the copy.\n"
           "cp -p \"$VNPROPSERVER_NEWVERSION_DIR\"/* \"$partial\"/\n"
           "rm -rf \"$version_folder\"\n"
           "mv \"$partial\" \"$version_folder\"\n"
           "\n"
           "# -- Copy over the .vng file, completing the commit (written again from this\n"
           "# -- version's values: a later commit may have replaced the one above).\n"
           "config=\"$install_dir/vantrelserver/vnconfig\"\n"
           "mkdir -p \"$config\"\n"
           "printf '%s\\n%s\\n' \"$number\" \"$version_folder/\" > \"$config/$tag.vng.$$.tmp\"\n"
           "mv -f \"$config/$tag.vng.$$.tmp\" \"$config/$tag.vng\"\n"
           "\n"
           "# -- Request a client notification ping to gather the site just propagated.\n"
           "# -- A failure is told on standard error, and by the script's exit status\n"
           "# -- once the old versions are cleaned up.\n"
           "notified=0\n"
           "\"$client_notifier\" \"$registration_url\" GatherHASite \"$number\" 0 "
           "\"$VNPROPSERVER_SITE_URL\" || notified=$?\n"
           "if [ \"$notified\" -ne 0 ]; then\n"
           "    echo \"${0##*/}: could not ask the root server to gather version $number of $tag:\" \\\n"
           "        \"$client_notifier ended with status $notified\" >&2\n"
           "fi\n"
           "\n"
           "# -- Clean up any old versions of the site lying around\n"
           "purgeoldsitearchives byMaxSiteArchives \"$sites\" \"$tag\" \"$number\" "
           "\"$VNPROPSERVER_MAXARCHIVESITES\"\n"
           "exit \"$notified\"\n";
}

namespace {

// The program the script runs, as an absolute path: the script runs in the
// propagation server's configuration folder.
std::string ClientNotifierPath(const CommandLine& line, const std::string& installDirectory) {
    const std::string given = line.Get("--client-notifier").value_or(InstalledClientNotifier(installDirectory));
    if (given.empty()) throw UsageError("--client-notifier needs a program");
    return std::filesystem::absolute(given).lexically_normal().string();
}

int GenerateSiteConfiguration(const std::vector<std::string>& given) {
    const CommandLine line(given, {.values = {"--client-notifier"}});
    const std::vector<std::string>& arguments = line.Operands();
    if (arguments.size() != 5 && arguments.size() != 6) throw UsageError("four or five arguments are needed");
    SiteConfigGenArguments parsed{arguments[0],
                                  arguments[1],
                                  arguments[2],
                                  arguments[3],
                                  arguments.size() == 6 ? arguments[5] : std::string(),
                                  ClientNotifierPath(line, arguments[0])};
    const std::string configPath = OutputPath(parsed.outputDirectory, kActionSiteConfigName);
    switch (WriteWholeFile(configPath, MakeActionSiteConfiguration(parsed.serverDomain), 0644)) {
        case WriteResult::CreateFailed:
            ShowMessage("Error writing file", "Error: unable to write to file " + configPath + ".\n");
            return 1;
        case WriteResult::CloseFailed:
            ShowMessage("Error closing file", "Error: unable to close config output file " + configPath + "\n");
            return 1;
        case WriteResult::Written: break;
    }
    const std::string scriptPath = OutputPath(parsed.outputDirectory, kCommitScriptName);
    switch (WriteWholeFile(scriptPath, MakeCommitScript(parsed), 0755)) {
        case WriteResult::CreateFailed:
            ShowMessage("Error writing file", "Error: unable to write to file " + scriptPath + ".\n");
            return 1;
        case WriteResult::CloseFailed:
            ShowMessage("Error closing file", "Error: unable to close commit output file " + scriptPath + ".\n");
            return 1;
        case WriteResult::Written: break;
    }
    if (::access(parsed.clientNotifier.c_str(), X_OK) != 0) {
        // Written all the same (the program may be installed later); every
        // commit then reports the announcement it could not make.
        std::cerr << "SiteConfigGen: warning: " << parsed.clientNotifier
                  << " is no program this account may run, so the commit script cannot have the agents gather "
                     "new versions (give --client-notifier)\n";
    }
    return 0;
}

}  // namespace

int RunSiteConfigGen(const std::vector<std::string>& arguments) {
    const std::string usage = SiteConfigGenUsage();
    return RunTool({"SiteConfigGen", usage}, arguments, std::cout, std::cerr, GenerateSiteConfiguration);
}
