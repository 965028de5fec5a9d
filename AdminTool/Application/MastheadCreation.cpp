// The run mode "mastheadCreationUI": a new masthead file, signed with the
// site key, with the parameters the person chose and no operators yet.

#include "AdminTool/Application/AdminApplication.h"
#include "AdminTool/Application/SiteCertificateCheck.h"
#include "AdminTool/Masthead/MastheadWriter.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Windows/Certificates/PrivateKeyFiles.h"

void CVNEAdminApp::DoMastheadCreationUI() {
    profile_.WriteInt("LastRunInfo", "Success", 0);
    const std::optional<FileLocation> certificateFile =
        interaction_.ChooseSiteCertificateFile("Import Site Certificate");
    if (!certificateFile) return;
    // The file holds the site certificate, then the authority that issued it.
    const AutoX509Stack certificates = ReadX509FileCertificates(*certificateFile);
    const std::string problems = DescribeSiteCertificateProblems(certificates);
    if (!problems.empty()) throw ExceptionPL(problems);
    X509* site = certificates.At(0);
    AutoX509Stack issuers;
    for (std::size_t i = 1; i < certificates.Size(); ++i) issuers.Push(certificates.At(i));

    const std::optional<SiteKeyChoice> key =
        interaction_.ChooseSiteKey(settings_.dataSourceName, settings_.databaseName, site);
    if (!key) return;
    const std::optional<MastheadParameters> parameters = interaction_.ChooseMastheadParameters({}, false);
    if (!parameters) return;
    const std::optional<FileLocation> output = interaction_.ChooseMastheadOutputFile();
    if (!output) return;
    const AutoEVPKey siteKey = ReadPrivateKeyFile(key->keyLocation, ConstData(key->password));
    WriteActionSiteMasthead(*output, *parameters, {}, site, siteKey.Get(), nullptr, &issuers);
    profile_.WriteString("LastRunInfo", "MastheadLocation", output->str());
    profile_.WriteInt("LastRunInfo", "Success", 1);
}
