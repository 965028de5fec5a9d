// vntaccountfiles: the folders and files vntservices makes the service
// account's, and root's own files it takes out of the account's folders,
// following no link the account may have put anywhere in their paths
// (AccountFiles.h). Run as root, by vntservices.
//
//   vntaccountfiles --root ROOT --account NAME folders PATH...
//   vntaccountfiles --root ROOT --account NAME files PATH...
//   vntaccountfiles --root ROOT --account NAME existing-files PATH...
//   vntaccountfiles --root ROOT root-folder PATH
//   vntaccountfiles --root ROOT take-root-files FROM TO NAME...
//
// Exit status: 0 done (take-root-files also when it left the files where
// they were, which it says), 1 a path refused or a change failed, 2 usage.

#include <iostream>
#include <string>
#include <vector>

#include "Packaging/AccountFiles/AccountFiles.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"

namespace {

const char kUsage[] =
    "usage: vntaccountfiles --root ROOT --account NAME folders PATH...\n"
    "       vntaccountfiles --root ROOT --account NAME files PATH...\n"
    "       vntaccountfiles --root ROOT --account NAME existing-files PATH...\n"
    "       vntaccountfiles --root ROOT root-folder PATH\n"
    "       vntaccountfiles --root ROOT take-root-files FROM TO NAME...\n"
    "PATH, FROM and TO lie below ROOT (\"var/log\"); no link below ROOT is followed.\n"
    "  folders         each folder made when missing (parents first), the account's, mode 0750\n"
    "  files           each file made empty (mode 0600) when missing, the account's\n"
    "  existing-files  each file that exists the account's\n"
    "  root-folder     the folder made when missing, root's, mode 0700\n"
    "  take-root-files the files NAME... of FROM moved into TO, root's own folder, in that\n"
    "                  order, if each that is there is root's alone; otherwise none moves\n";

constexpr mode_t kAccountFolderMode = 0750;
constexpr mode_t kRootFolderMode = 0700;

std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

int Run(const std::vector<std::string>& arguments) {
    const CommandLine line(arguments, {.values = {"--root", "--account"}});
    const InstallationTree tree(line.Require("--root"));
    const std::vector<std::string>& operands = line.Operands();
    if (operands.empty()) throw UsageError("a command is needed");
    const std::string& command = operands[0];
    const std::vector<std::string> paths(operands.begin() + 1, operands.end());
    if (command == "folders" || command == "files" || command == "existing-files") {
        const FileOwner owner = ServiceAccountOwner(line.Require("--account"));
        for (const std::string& path : paths) {
            if (command == "folders")
                tree.MakeFolder(path, owner, kAccountFolderMode);
            else
                tree.GiveFile(path, owner, command == "files");
        }
        return 0;
    }
    if (command == "root-folder") {
        if (paths.size() != 1) throw UsageError("root-folder takes one PATH");
        tree.MakeFolder(paths[0], FileOwner{}, kRootFolderMode);
        return 0;
    }
    if (command == "take-root-files") {
        if (paths.size() < 3) throw UsageError("take-root-files takes FROM, TO and at least one NAME");
        const std::vector<std::string> names(paths.begin() + 2, paths.end());
        const std::string from = line.Require("--root") + "/" + paths[0];
        const std::string to = line.Require("--root") + "/" + paths[1];
        switch (tree.MoveRootFiles(paths[0], paths[1], names)) {
            case RootFilesMove::Moved:
                std::cout << "Moved " << Listed(names) << " of " << from << " to " << to << ".\n";
                break;
            case RootFilesMove::NoneThere: break;
            case RootFilesMove::TargetTaken:
                std::cout << "Left " << Listed(names) << " in " << from << ": " << to << " holds them already.\n";
                break;
            case RootFilesMove::Refused:
                std::cout << "Left " << Listed(names) << " in " << from
                          << " unread: not root's alone (another owner, another name or a link).\n";
                break;
        }
        return 0;
    }
    throw UsageError("unknown command \"" + command + "\"");
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"vntaccountfiles", kUsage}, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                   Run);
}
