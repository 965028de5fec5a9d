#include "AdminTool/VNTAdmin/CertificatesCommand.h"

#include "Sharewell/DeploymentCertificates/DeploymentCertificateFiles.h"
#include "Sharewell/DeploymentCertificates/DeploymentCertificates.h"

namespace {

// A content site's publisher: the same chain, its site certificate naming no
// server (its masthead carries the site's own address).
int RunContentSiteCertificates(const CommandLine& line, std::ostream& out) {
    if (line.Has("--host")) throw UsageError("--content-site names no server: leave out --host");
    const std::string organization = line.Require("--organization");
    const std::string email = line.Require("--email");
    const std::string folder = line.Require("--output");
    const int days = line.Number<int>("--days", 1, 36500).value_or(kDeploymentCertificateDays);
    const DeploymentNames names{organization + " Root", organization + " Authority", organization, email, {},
                                organization + " Site"};
    const std::vector<std::string> written =
        WriteDeploymentCertificates(FileLocation(folder), MakeDeploymentChain(names, days), line.Has("--replace"));
    out << "A content site publisher's certificates for " << organization << ", valid for " << days << " days:\n";
    for (const std::string& path : written) out << "  " << path << "\n";
    out << "root.pem goes into the trust anchors for enterprise sites; site-chain.pem, site.key and site-password "
           "sign the site (vntpublishsite --certificate, --key, --key-password-file).\n";
    return 0;
}

}  // namespace

int RunCertificatesCommand(const CommandLine& line, std::ostream& out) {
    if (line.Has("--content-site")) return RunContentSiteCertificates(line, out);
    const std::string host = line.Require("--host");
    const std::string folder = line.Require("--output");
    const std::string organization = line.Get("--organization").value_or("Vantrel");
    const std::string email = line.Get("--email").value_or("admin@" + host);
    const int days = line.Number<int>("--days", 1, 36500).value_or(kDeploymentCertificateDays);
    DeploymentNames names;
    try {
        names = ServerDeploymentNames(host, organization, email);
    } catch (const InvalidServerHostName& invalid) {
        throw UsageError("--host: " + std::string(invalid.GetMessage()));
    }
    const std::vector<std::string> written =
        WriteDeploymentCertificates(FileLocation(folder), MakeDeploymentChain(names, days), line.Has("--replace"));
    out << "The deployment's certificates for Server:" << host << ", valid for " << days << " days:\n";
    for (const std::string& path : written) out << "  " << path << "\n";
    out << "Keep the keys and site-password safe; root.pem goes into the trust anchors, and site-chain.pem, "
           "site.key and site-password are the site key options (--site-certificate, --site-key, "
           "--key-password-file).\n";
    return 0;
}
