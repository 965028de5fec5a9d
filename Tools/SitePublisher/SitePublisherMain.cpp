/*
 * Command line front end for publishing one version of a content site. Publish turns the options
 * into a SitePublication and a SiteSigner, reading the password before the key it unlocks, and
 * leaves the checks of names and the writing of files to PublishSiteVersion. Failures travel as
 * exceptions out of Publish, which main runs through RunTool.
 */
#include <sys/stat.h>

#include <iostream>
#include <string>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Tools/SitePublisher/SitePublisher.h"
#include "Windows/Certificates/PrivateKeyFiles.h"

namespace {

constexpr const char* kUsage =
    "usage: vntpublishsite --name NAME --url BASE-URL --input FOLDER --output FOLDER [--version N]\n"
    "                      [--organization TEXT] --certificate FILE --key FILE --key-password-file FILE\n"
    "Publishes version N (1 unless given) of a content site: the files of FOLDER, signed with the site's\n"
    "certificate (the file holds it, then its authorities) and key, into the gather location OUTPUT, which\n"
    "a web server serves at BASE-URL; writes the site's masthead OUTPUT/NAME.epxm for the deployments that\n"
    "subscribe to it. The key's password is the first line of a file only its owner may read.\n";

// The first line of a file that only its owner may read or write.
std::string ReadPasswordFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) throw ExceptionPL("Cannot read the password file " + path + ".");
    // The mask covers all group and other bits: 0600 gives 0 and passes, 0640 gives 040 and is
    // refused before the content is read.
    if ((status.st_mode & 077) != 0) {
        throw ExceptionPL("The password file " + path + " may be read by others; allow its owner only (chmod 600).");
    }
    std::string text = ReadFileToString(FileLocation(path));
    // Cutting at either character also handles "\r\n" endings. A file without a line break is
    // taken whole, and an empty first line gives an empty password.
    const std::size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    return text;
}

int Publish(const std::vector<std::string>& arguments) {
    const CommandLine line(arguments, {.values = {"--name", "--url", "--input", "--output", "--version",
                                                  "--organization", "--certificate", "--key", "--key-password-file"},
                                       .operands = CommandLineGrammar::Operands::Refused});
    SitePublication site;
    site.name = line.Require("--name");
    site.baseURL = line.Require("--url");
    while (!site.baseURL.empty() && site.baseURL.back() == '/') site.baseURL.pop_back();
    site.input = FileLocation(line.Require("--input"));
    site.output = FileLocation(line.Require("--output"));
    // The lower bound matters: the publisher builds a string of version - 1 characters, which for
    // 0 would wrap around to a huge length.
    site.version = line.Number<std::uint32_t>("--version", 1, 0x7fffffff).value_or(1);
    site.organization = line.Get("--organization").value_or(site.name);
    const std::string password = ReadPasswordFile(line.Require("--key-password-file"));
    SiteSigner signer;
    const std::string certificates = line.Require("--certificate");
    signer.certificates = ExplainFailure("cannot read the certificate file " + certificates,
                                         [&] { return ReadX509FileCertificates(FileLocation(certificates)); });
    // Signing takes the certificate at index 0 as the signer's and the others as extras, so an
    // empty list must stop here.
    if (signer.certificates.Size() == 0) throw UsageError("no certificate in " + certificates);
    const std::string key = line.Require("--key");
    signer.key = ExplainFailure("cannot read the key file " + key + ", or its password is wrong",
                                [&] { return ReadPrivateKeyFile(FileLocation(key), ConstData(password)); });
    // The summary is printed only after this returns; a refused or failed publication throws past
    // it.
    const std::size_t files = PublishSiteVersion(site, signer);
    std::cout << "Published version " << site.version << " of " << site.name << " (" << files << " files) at "
              << PublishedGatherURL(site) << "; its masthead is " << site.output.str() << "/" << site.name
              << ".epxm.\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int status = RunTool({"vntpublishsite", kUsage}, std::vector<std::string>(argv + 1, argv + argc), std::cout,
                               std::cerr, [](const std::vector<std::string>& arguments) { return Publish(arguments); });
    std::cout.flush();
    return status;
}
