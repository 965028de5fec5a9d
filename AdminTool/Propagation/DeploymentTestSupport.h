#pragma once
// Test support: a deployment in a database of its own. A test PKI made with
// the openssl command line (a site certificate naming its server, an
// administrator and an operator), the site key in an encrypted key file, the
// masthead written by the tool and trusted through the installation's trust
// anchors, the action site's root objects, its subscription, this server's
// URL, and content signed by the tool's signer.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "AdminTool/Masthead/MastheadWriter.h"
#include "AdminTool/Propagation/ActionSiteEntryPoints.h"
#include "AdminTool/Propagation/ObjectSigners.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/Signing/ObjectSigning.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "Sharewell/Signing/KeysAndBIOs.h"
#include "Sharewell/Signing/SigningTestSupport.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/Time/Clock.h"
#include "Windows/Certificates/PrivateKeyFiles.h"

namespace deployment_test {

using signing_test::KeyOf;
using signing_test::ReadText;
using signing_test::WriteText;

inline constexpr char kSiteKeyPassword[] = "site key password";

class DeploymentTest : public SchemaDatabaseTest {
protected:
    // The server's port is written into the masthead: a loopback port on
    // which nothing listens, so that a system running on the default port of
    // the same machine answers none of the tests' requests, unless a test
    // chooses another before SetUp.
    DeploymentTest() { parameters_.serverPort = test_support::UnusedPort(); }

    void SetUp() override {
        SchemaDatabaseTest::SetUp();
        WriteFreshSchema();
        SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 0);
        pki_ = std::make_unique<CommandLinePKI>();
        site_ = pki_->MakeCertificate("licensed",
                                      "/O=Example Org/emailAddress=admin@example.org/name=Server:127.0.0.1/CN=Site",
                                      &pki_->Authority(), 4242,
                                      {"basicConstraints = critical,CA:TRUE", "subjectKeyIdentifier = hash",
                                       "authorityKeyIdentifier = keyid:always"},
                                      "", 3650);
        admin_ = MakeOperator("Ann Admin", "Administrator", 1, "admin");
        jane_ = MakeOperator("Jane", "Operator", 7, "jane");
        siteKey_ = KeyOf(site_);
        siteKeyFile_ = pki_->Path("site.key");
        WritePrivateKeyFile(siteKey_.Get(), FileLocation(siteKeyFile_), ConstData(kSiteKeyPassword));

        // The root is the installation's anchor of action-site mastheads.
        const std::string anchors = installation_.Path() + "/etc/trust-anchors/actionsite";
        std::filesystem::create_directories(anchors);
        std::filesystem::copy_file(pki_->Root().certificatePath, anchors + "/root.pem");
        // The process's anchors may have been read for an earlier test.
        MastheadTrustAnchors::GetInstance().AddAnchor(MastheadKindActionSite, pki_->Root().certificate.Get());

        siteCertificateFile_ = pki_->Path("site-with-authority.pem");
        WriteText(siteCertificateFile_, ReadText(site_.certificatePath) + ReadText(pki_->Authority().certificatePath));
        SetAdminField(*connection_, "SiteCertificate", ReadText(siteCertificateFile_));
        mastheadFile_ = pki_->Path("ActionSite.apxm");
        const AutoX509Stack issuers = pki_->Stack({&pki_->Authority()});
        WriteActionSiteMasthead(FileLocation(mastheadFile_), parameters_,
                                {{1, "Ann Admin", "admin", true, true, false}, {7, "Jane", "jane", false, true, false}},
                                site_.certificate.Get(), siteKey_.Get(), nullptr, &issuers);
        StoreActionSiteMasthead(*connection_, FileLocation(mastheadFile_), FileLocation(siteKeyFile_),
                                ConstData(kSiteKeyPassword));
        if (createActionSiteRoot_) CreateActionSiteRoot(*connection_, kActionSiteName);
        Execute(
            "insert into REPLICATION_SERVERS (ServerID, DNS, URL, IntervalSeconds, IsDeleted) values (0, "
            "'127.0.0.1', 'http://127.0.0.1:" +
            std::to_string(parameters_.serverPort) + "', 60, 0)");
        masthead_.Load(FileLocation(mastheadFile_));
    }

    // An operator certificate under the deployment's site certificate.
    CommandLinePKI::Identity MakeOperator(const std::string& name, const std::string& type, std::uint32_t serial,
                                          const std::string& database) {
        return pki_->MakeCertificate(
            "op-" + database, "/CN=" + EscapeSubjectValue(name) + "/name=Type:" + type + "/name=DBName:" + database,
            &site_, serial,
            {"basicConstraints = CA:FALSE", "subjectKeyIdentifier = hash",
             "authorityKeyIdentifier = keyid,issuer:always"},
            "", 3650);
    }

    ObjectSigner SignerOf(const CommandLinePKI::Identity& identity, EVP_PKEY* key) {
        ObjectSigner signer;
        signer.sign = MakeSMIMETextSigner();
        signer.certificate = identity.certificate.Get();
        signer.key = key;
        signer.issuer = site_.certificate.Get();
        return signer;
    }

    ZonedTime Now() const { return ZonedTime::FromInstant(GetCurrentInstant(), 0); }

    // An action of the master action site (or of the operator's site),
    // signed by the identity, stored with its flags.
    DatabaseObject AddAction(std::uint32_t id, const std::string& name, const CommandLinePKI::Identity& signer,
                             const std::string& operatorName = "") {
        DatabaseObject object(CPropertiesRow(kActionSiteName, id, false, ManyVersion(), 0, Now(),
                                             operatorName.empty() ? "admin" : operatorName, kContentTypeAction, name));
        object.SetFieldText("Name", ConstData(name));
        SMIMEFields fields;
        fields.SetIssuer(operatorName.empty() ? "admin" : operatorName);
        fields.SetTimeIssued(Now());
        if (!operatorName.empty()) fields.SetIsOperatorSite(true);
        fields.Write(object);
        object.SetFieldText("Relevance", ConstData("true"));
        const AutoEVPKey key = KeyOf(signer);
        const PropagationSite site =
            operatorName.empty() ? PropagationSite::MasterActionSite() : PropagationSite::OperatorSite(operatorName);
        SignWithFields(
            *connection_, object, fields,
            "MIME-Version: 1.0\nSubject: " + name + "\nX-Action-ID: " + std::to_string(id) + "\n\naction script\n",
            site, SignerOf(signer, key.Get()), masthead_);
        CreateObject(*connection_, object);
        return object;
    }

    // A retrieved property of the master action site signed by the identity.
    DatabaseObject AddProperty(std::uint32_t id, const std::string& name, const CommandLinePKI::Identity& signer) {
        DatabaseObject object(
            CPropertiesRow(kActionSiteName, id, false, ManyVersion(), 0, Now(), "admin", kContentTypeQuestion, name));
        object.SetFieldText("Name", ConstData(name));
        SMIMEFields fields;
        fields.SetIssuer("admin");
        fields.SetTimeIssued(Now());
        fields.Write(object);
        object.SetFieldText("Question", ConstData("names of current users"));
        const AutoEVPKey key = KeyOf(signer);
        SignObject(*connection_, object, fields, "MIME-Version: 1.0\nSubject: " + name + "\n\nproperty\n",
                   PropagationSite::MasterActionSite(), SignerOf(signer, key.Get()), masthead_);
        CreateObject(*connection_, object);
        return object;
    }

    MastheadOperator AdminUser() const { return masthead_.GetOperatorList().FindByDatabaseName(ConstData("admin")); }

    // Cleared before SetUp for a test that makes the action site itself.
    bool createActionSiteRoot_ = true;
    // Before SchemaDatabaseTest's members, so the variable points here first.
    TemporaryInstallationRoot installation_;
    MastheadParameters parameters_;
    std::unique_ptr<CommandLinePKI> pki_;
    CommandLinePKI::Identity site_;
    CommandLinePKI::Identity admin_;
    CommandLinePKI::Identity jane_;
    AutoEVPKey siteKey_;
    std::string siteKeyFile_;
    std::string siteCertificateFile_;
    std::string mastheadFile_;
    ActionSiteMastheadItem masthead_;
};

}  // namespace deployment_test
