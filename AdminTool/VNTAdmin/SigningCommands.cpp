#include "AdminTool/VNTAdmin/SigningCommands.h"

#include <fstream>
#include <functional>
#include <map>

#include "AdminTool/ActionCreators/ActionSiteSetup.h"
#include "AdminTool/Application/ConsoleInteraction.h"
#include "AdminTool/Masthead/MastheadWriter.h"
#include "AdminTool/Propagation/ActionSiteEntryPoints.h"
#include "AdminTool/Propagation/OperatorAndCustomSites.h"
#include "AdminTool/Propagation/PropagationDriver.h"
#include "AdminTool/VNTAdmin/VNTAdminOptions.h"
#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectRows.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Signing/KeysAndBIOs.h"
#include "Sharewell/Signing/RevocationLists.h"
#include "Sharewell/Signing/SMIMESigning.h"
#include "Windows/Certificates/CertificateFiles.h"
#include "Windows/Certificates/OperatorCertificates.h"
#include "Windows/Certificates/PrivateKeyFiles.h"
#include "Windows/RevocationStore/RevocationStoreFile.h"

namespace {

const std::string kApplication = "VNTAdmin";

// A password file's first line; the file must be readable by its owner only.
std::string ReadPasswordFile(const std::string& path) {
    SecretSource source;
    source.file = FileLocation(path);
    return *ReadSecret(source);
}

std::string KeyPassword(const CommandLine& line) { return RequireKeyPassword(line); }

FileLocation FileOption(const CommandLine& line, std::string_view name) { return FileLocation(line.Require(name)); }

// Reads the file an option names; a failure names the option and the file:
// "cannot read the key file x.key (--site-key): ...".
template <typename Read>
auto ReadFileOption(const CommandLine& line, std::string_view name, std::string_view what, Read&& read) {
    const std::string path = line.Require(name);
    return ExplainFailure("cannot read the " + std::string(what) + " " + path + " (" + std::string(name) + ")",
                          [&] { return read(FileLocation(path)); });
}

// Writes the file an option names; a failure names the option and the file.
template <typename Write>
void WriteFileOption(const CommandLine& line, std::string_view name, Write&& write) {
    const std::string path = line.Require(name);
    ExplainFailure("cannot write " + path + " (" + std::string(name) + ")", [&] { write(FileLocation(path)); });
}

AutoEVPKey ReadKey(const CommandLine& line, std::string_view name) {
    const std::string password = KeyPassword(line);
    const std::string path = line.Require(name);
    return ExplainFailure("cannot read the key file " + path + " (" + std::string(name) + "), or its password is wrong",
                          [&] { return ReadPrivateKeyFile(FileLocation(path), ConstData(password)); });
}

AutoX509 ReadCertificate(const CommandLine& line, std::string_view name) {
    return ReadFileOption(line, name, "certificate file", [](const FileLocation& file) { return ReadX509File(file); });
}

AutoX509Stack ReadCertificates(const CommandLine& line, std::string_view name) {
    AutoX509Stack certificates = ReadFileOption(
        line, name, "certificate file", [](const FileLocation& file) { return ReadX509FileCertificates(file); });
    if (certificates.Size() == 0) throw UsageError("no certificate in " + line.Require(name));
    return certificates;
}

std::string ReadTextOption(const CommandLine& line, std::string_view name) {
    return ReadFileOption(line, name, "file", [](const FileLocation& file) { return ReadFileToString(file); });
}

// "SERIAL:DBNAME:ROLE:NAME", the name last so that it may hold colons.
OperatorListEntry ParseOperator(const std::string& text) {
    const std::size_t first = text.find(':');
    const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    const std::size_t third = second == std::string::npos ? second : text.find(':', second + 1);
    if (third == std::string::npos) throw UsageError("--operator needs SERIAL:DBNAME:ROLE:NAME, not " + text);
    OperatorListEntry entry;
    const std::string serial = text.substr(0, first);
    if (serial.empty() || serial.size() > 9 || serial.find_first_not_of("0123456789") != std::string::npos) {
        throw UsageError("--operator needs a serial number, not " + serial);
    }
    entry.serialNumber = static_cast<std::uint32_t>(std::stoul(serial));
    entry.databaseName = text.substr(first + 1, second - first - 1);
    const std::string role = text.substr(second + 1, third - second - 1);
    entry.commonName = text.substr(third + 1);
    if (role != "master" && role != "operator") throw UsageError("--operator role must be master or operator");
    if (entry.databaseName.empty() || entry.commonName.empty()) {
        throw UsageError("--operator needs a database name and a name");
    }
    entry.isMaster = role == "master";
    entry.canCreateCustomContent = true;
    return entry;
}

int MakeMasthead(const CommandLine& line, std::ostream& out) {
    std::vector<OperatorListEntry> operators;
    for (const std::string& text : line.All("--operator")) operators.push_back(ParseOperator(text));
    const AutoX509Stack certificates = ReadCertificates(line, "--site-certificate");
    AutoX509Stack issuers;
    for (std::size_t i = 1; i < certificates.Size(); ++i) issuers.Push(certificates.At(i));
    MastheadParameters parameters;
    parameters.serverPort = line.Number<std::uint32_t>("--port", 0, 65535).value_or(parameters.serverPort);
    const AutoEVPKey key = ReadKey(line, "--site-key");
    WriteFileOption(line, "--output", [&](const FileLocation& output) {
        WriteActionSiteMasthead(output, parameters, operators, certificates.At(0), key.Get(), nullptr, &issuers);
    });
    out << "Masthead written to " << line.Require("--output") << ".\n";
    return 0;
}

int MakeOperatorCertificate(const CommandLine& line, std::ostream& out) {
    const AutoX509 site = ReadCertificate(line, "--site-certificate");
    const AutoEVPKey siteKey = ReadKey(line, "--site-key");
    const std::optional<std::int32_t> serial = line.Number<std::int32_t>("--serial", 1, 0x7FFFFFFF);
    if (!serial) throw UsageError("missing --serial");
    const std::string name = line.Require("--name");
    const std::string database = line.Require("--database-name");
    const std::string newPassword = ReadPasswordFile(line.Require("--new-key-password-file"));
    const AutoEVPKey key = CreatePrivateKey(2048);
    const AutoX509 certificate =
        CreateOperatorCertificate(ConstData(database), ConstData(name), line.Has("--administrator"), *serial, key.Get(),
                                  site.Get(), siteKey.Get());
    WriteFileOption(line, "--key-output", [&](const FileLocation& output) {
        WritePrivateKeyFile(key.Get(), output, ConstData(newPassword));
    });
    WriteFileOption(line, "--certificate-output",
                    [&](const FileLocation& output) { WriteX509File(certificate.Get(), output); });
    out << "Certificate of " << name << " written to " << line.Require("--certificate-output") << ".\n";
    return 0;
}

int Sign(const CommandLine& line, std::ostream& out) {
    const AutoX509Stack certificates = ReadCertificates(line, "--certificate");
    AutoX509Stack extra;
    for (std::size_t i = 1; i < certificates.Size(); ++i) extra.Push(certificates.At(i));
    const AutoEVPKey key = ReadKey(line, "--key");
    SMIMESigner signer;
    signer.certificate = certificates.At(0);
    signer.key = key.Get();
    signer.extraCertificates = &extra;
    signer.digest = GetSigningDigest();
    // As text with CR LF line ends: the form a multipart/signed reader checks.
    const std::string text = ReadTextOption(line, "--input");
    WriteFileOption(line, "--output",
                    [&](const FileLocation& output) { SignLinesToFile(ConstData(text), output, signer, nullptr); });
    out << "Signed " << line.Require("--input") << " into " << line.Require("--output") << ".\n";
    return 0;
}

int Revoke(const CommandLine& line, std::ostream& out) {
    const AutoX509 certificate = ReadCertificate(line, "--certificate");
    const AutoX509 issuer = ReadCertificate(line, "--issuer-certificate");
    const AutoEVPKey key = ReadKey(line, "--issuer-key");
    CRLStore& store = CRLStore::GetInstance();
    RevocationStoreFile file =
        ReadFileOption(line, "--revocation-store", "revocation store",
                       [&](const FileLocation& path) { return RevocationStoreFile(path, store); });
    IndirectlyRevokeCertificate(certificate.Get(), issuer.Get(), key.Get(), store, GetSigningDigest());
    file.Save();
    out << "Revoked; the revocation store " << line.Require("--revocation-store") << " is saved.\n";
    return 0;
}

// Whether one of the role certificates names the signer's subject: the
// signer owns or writes the custom site.
bool HoldsCustomSiteRole(const AutoX509Stack& writers, X509* signer) {
    for (std::size_t i = 0; i < writers.Size(); ++i) {
        if (X509_NAME_cmp(X509_get_subject_name(writers.At(i)), X509_get_subject_name(signer)) == 0) return true;
    }
    return false;
}

// Propagates the operator's site (the master action site for an
// administrator) and the custom sites named, each with its writers' role
// certificates. Signed with the operator's own key and certificate when
// --key and --certificate are given (the operator must hold a role in each
// custom site named), else with the site key.
void PropagateSites(const CommandLine& line, DatabaseConnection& connection, const std::string& operatorName) {
    const std::string password = KeyPassword(line);
    std::optional<RevocationStoreFile> lists;
    if (const auto store = line.Get("--revocation-store")) lists.emplace(FileLocation(*store), CRLStore::GetInstance());
    const MastheadItem masthead = LoadDatabaseMasthead(connection);
    const MastheadOperator& user = masthead.GetOperatorList().FindByDatabaseName(ConstData(operatorName));
    if (user.GetDatabaseName().empty()) throw ExceptionPL("No operator " + operatorName + " in the masthead.");
    // Adds the custom sites to the run; the database is not changed.
    class PropagateOnly : public PropagationTask<bool> {
    public:
        bool Do(PropagationHelper& context) override {
            for (const auto& [name, writers] : customSites) context.GetSites().AddCustomSite(name, writers);
            return true;
        }
        std::vector<std::pair<CustomSiteName, std::shared_ptr<AutoX509Stack>>> customSites;
    } task;
    const bool ownKey = line.Has("--key");
    AutoX509 signer;
    if (ownKey) {
        signer = ReadCertificate(line, "--certificate");
        const AutoX509Stack site = ReadX509PEMText(ConstData(GetAdminField(connection, "SiteCertificate")));
        if (GetOperatorDatabaseName(signer.Get(), masthead.GetOperatorList(), site.At(0)) != operatorName) {
            throw ExceptionPL("The certificate " + line.Require("--certificate") + " is not the certificate of " +
                              operatorName + ".");
        }
    }
    for (const std::string& siteName : line.All("--custom-site")) {
        CustomSiteName name;
        std::shared_ptr<AutoX509Stack> writers = LoadCustomSiteWriters(connection, siteName, name);
        if (ownKey && user.GetType() != "Administrator" && !HoldsCustomSiteRole(*writers, signer.Get())) {
            throw ExceptionPL(operatorName + " holds no role in the custom site " + siteName + " and cannot sign it.");
        }
        task.customSites.emplace_back(std::move(name), std::move(writers));
    }
    if (!ownKey) {
        RunPropagationTask(connection, FileOption(line, "--site-key"), ConstData(password), task, user);
        return;
    }
    const TemporaryFile siteCertificates;
    SaveAdminFieldToFile(connection, "SiteCertificate", siteCertificates.GetLocation());
    const SimpleCredentialSet credentials(FileOption(line, "--key"), FileOption(line, "--certificate"),
                                          siteCertificates.GetLocation());
    DummyStatusUpdater status;
    RunPropagationTask(connection, credentials, ConstData(password), task, user, status);
}

int Propagate(const CommandLine& line, const DatabaseOptions& options, std::ostream& out) {
    DatabaseConnection connection(options.Settings(options.Database(), kApplication));
    PropagateSites(line, connection, line.Require("--operator"));
    out << "Propagation complete.\n";
    return 0;
}

// The deployment's site certificates as the database holds them, and the
// site key.
struct DatabaseSiteCredentials {
    DatabaseSiteCredentials(const CommandLine& line, DatabaseConnection& connection)
        : key(ReadKey(line, "--site-key")) {
        site.certificates = ReadX509PEMText(ConstData(GetAdminField(connection, "SiteCertificate")));
        if (site.certificates.Size() == 0) throw ExceptionPL("The database holds no site certificate.");
        site.key = key.Get();
    }
    AutoEVPKey key;
    SiteCredentials site;
};

int MakeOperatorSite(const CommandLine& line, const DatabaseOptions& options, std::ostream& out) {
    const std::string operatorName = line.Require("--operator");
    const AutoX509 certificate = ReadCertificate(line, "--certificate");
    DatabaseConnection connection(options.Settings(options.Database(), kApplication));
    const DatabaseSiteCredentials credentials(line, connection);
    const MastheadItem masthead = LoadDatabaseMasthead(connection);
    RecordOperatorSite(connection, operatorName, certificate.Get(), masthead.GetOperatorList(),
                       credentials.site.GetSiteCertificate());
    PropagateSites(line, connection, operatorName);
    out << "The site of " << operatorName << " is propagated.\n";
    return 0;
}

int MakeCustomSite(const CommandLine& line, const DatabaseOptions& options, std::ostream& out, bool create) {
    const std::string siteName = line.Require("--name");
    const std::string operatorName = line.Require("--operator");
    const AutoX509 certificate = ReadCertificate(line, "--certificate");
    const FileLocation output = FileOption(line, "--certificate-output");
    DatabaseConnection connection(options.Settings(options.Database(), kApplication));
    const DatabaseSiteCredentials credentials(line, connection);
    const MastheadItem masthead = LoadDatabaseMasthead(connection);
    const AutoX509 role =
        create ? CreateCustomSite(
                     connection,
                     {siteName, line.Get("--description").value_or(std::string()), line.Has("--readable-by-all")},
                     operatorName, certificate.Get(), masthead.GetOperatorList(), credentials.site)
               : GrantCustomSiteRole(connection, siteName, operatorName, line.Has("--owner"), certificate.Get(),
                                     masthead.GetOperatorList(), credentials.site);
    WriteX509File(role.Get(), output);
    out << "Role certificate of " << operatorName << " in " << siteName << " written to "
        << line.Require("--certificate-output") << ".\n";
    return 0;
}

}  // namespace

std::optional<int> RunSigningCommand(const std::string& command, const CommandLine& line,
                                     const DatabaseOptions& options, std::ostream& out) {
    if (command == "masthead" && line.Has("--operator")) return MakeMasthead(line, out);
    if (command == "operator-certificate") return MakeOperatorCertificate(line, out);
    if (command == "sign") return Sign(line, out);
    if (command == "revoke") return Revoke(line, out);
    if (command == "propagate") return Propagate(line, options, out);
    if (command == "operator-site") return MakeOperatorSite(line, options, out);
    if (command == "custom-site") return MakeCustomSite(line, options, out, true);
    if (command == "custom-site-writer") return MakeCustomSite(line, options, out, false);
    return std::nullopt;
}
