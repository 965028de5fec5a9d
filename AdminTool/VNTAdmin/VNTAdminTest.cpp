// The vntadmin command run as a process: what it signs verifies with the
// openssl command line, and a deployment it stores in a database of the
// test's own is propagated to a root server running in the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "AdminTool/Propagation/PublishingRootServer.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/Objects/SiteFiles.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Signing/SigningTestSupport.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Windows/RevocationStore/CRLSetEncoding.h"

namespace {

using signing_test::ReadText;
using signing_test::WriteText;

// A deployment's site certificate naming its server, its key in an
// encrypted key file written by openssl, and the root as the trust anchor of
// mastheads in the installation the test runs in.
class VNTAdminTest : public SchemaDatabaseTest {
protected:
    void SetUp() override {
        SchemaDatabaseTest::SetUp();
        site_ = pki_.MakeCertificate("site", "/O=Example Org/name=Server:127.0.0.1/CN=Site", &pki_.Authority(), 4242,
                                     {"basicConstraints = critical,CA:TRUE", "subjectKeyIdentifier = hash",
                                      "authorityKeyIdentifier = keyid:always"},
                                     "", 3650);
        WriteText(Path("password"), "site secret\n");
        WriteText(Path("new-password"), "operator secret\n");
        std::string output;
        ASSERT_EQ(RunProgram({"openssl", "pkcs8", "-topk8", "-v2", "aes-256-cbc", "-in", site_.keyPath, "-out",
                              Path("site-encrypted.key"), "-passout", "file:" + Path("password")},
                             output),
                  0)
            << output;
        WriteText(Path("site.pem"), ReadText(site_.certificatePath) + ReadText(pki_.Authority().certificatePath));
        const char* root = std::getenv("VNT_INSTALL_ROOT");
        ASSERT_NE(root, nullptr);
        const std::string anchors = std::string(root) + "/etc/trust-anchors/actionsite";
        std::filesystem::create_directories(anchors);
        std::filesystem::copy_file(pki_.Root().certificatePath, anchors + "/root.pem",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    std::string Path(const std::string& name) const { return pki_.Path(name); }

    // Runs vntadmin; its exit status, with what it wrote in `output_`.
    int VNTAdmin(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), VNT_ADMIN_PATH);
        return RunProgram(arguments, output_);
    }
    std::vector<std::string> SiteKey() const {
        return {"--site-certificate",       Path("site.pem"),      "--site-key",
                Path("site-encrypted.key"), "--key-password-file", Path("password")};
    }
    std::vector<std::string> Database() const {
        return {"--database", role_->GetDatabase(), "--user", role_->GetName(), "--password-file", Path("db-password")};
    }
    static std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    int OpenSSL(const std::vector<std::string>& arguments) {
        std::vector<std::string> all = {"openssl"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunProgram(all, output_);
    }

    // The masthead with the administrator (serial 1) and Jane (serial 7).
    void MakeMasthead(std::uint32_t port) {
        ASSERT_EQ(VNTAdmin(Join({"masthead", "--operator", "1:admin:master:Ann Admin", "--operator",
                                 "7:jane:operator:Jane: the operator", "--port", std::to_string(port), "--output",
                                 Path("ActionSite.apxm")},
                                SiteKey())),
                  0)
            << output_;
    }
    void MakeOperator(const std::string& name, const std::string& database, int serial, bool administrator) {
        std::vector<std::string> arguments = {"operator-certificate",
                                              "--name",
                                              name,
                                              "--database-name",
                                              database,
                                              "--serial",
                                              std::to_string(serial),
                                              "--new-key-password-file",
                                              Path("new-password"),
                                              "--key-output",
                                              Path(database + ".key"),
                                              "--certificate-output",
                                              Path(database + ".pem")};
        if (administrator) arguments.push_back("--administrator");
        ASSERT_EQ(VNTAdmin(Join(arguments, SiteKey())), 0) << output_;
    }

    // A fresh database holding the deployment of the masthead, published by
    // the root server in the test.
    void Deploy() {
        WriteFreshSchema();
        SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 0);
        WriteText(Path("db-password"), role_->GetPassword() + "\n");
        MakeMasthead(server_.Port());
        server_.Publish(Path("ActionSite.apxm"), pki_.Root().certificate.Get());
        ASSERT_EQ(VNTAdmin(Join(Join({"deploy", "--masthead", Path("ActionSite.apxm"), "--server-url", server_.URL()},
                                     Database()),
                                SiteKey())),
                  0)
            << output_;
    }

    // First, so that the command runs in the root server's installation.
    deployment_test::PublishingRootServer server_;
    CommandLinePKI pki_;
    CommandLinePKI::Identity site_;
    std::string output_;
};

TEST_F(VNTAdminTest, SignedOutputVerifiesWithOpenSSL) {
    MakeMasthead(52311);
    EXPECT_EQ(OpenSSL({"smime", "-verify", "-purpose", "any", "-in", Path("ActionSite.apxm"), "-CAfile",
                       pki_.Root().certificatePath, "-out", Path("masthead.txt")}),
              0)
        << output_;
    ActionSiteMastheadItem masthead;
    masthead.Load(FileLocation(Path("ActionSite.apxm")));
    EXPECT_EQ(masthead.GetOperatorList().FindByDatabaseName(ConstData("jane")).GetSequenceNumber(), 7u);
    EXPECT_NE(ReadText(Path("masthead.txt")).find(":seq=7:"), std::string::npos);

    // Jane's certificate chains to the root; her key file opens with her password only.
    MakeOperator("Jane: the operator", "jane", 7, false);
    EXPECT_EQ(
        OpenSSL({"verify", "-CAfile", pki_.Root().certificatePath, "-untrusted", Path("site.pem"), Path("jane.pem")}),
        0)
        << output_;
    EXPECT_EQ(OpenSSL({"pkey", "-in", Path("jane.key"), "-passin", "file:" + Path("new-password"), "-noout"}), 0);
    EXPECT_NE(OpenSSL({"pkey", "-in", Path("jane.key"), "-passin", "pass:wrong", "-noout"}), 0);
    EXPECT_NE(ReadText(Path("jane.key")).find("BEGIN ENCRYPTED PRIVATE KEY"), std::string::npos);

    // A file Jane signs verifies; one changed byte does not.
    WriteText(Path("jane-chain.pem"), ReadText(Path("jane.pem")) + ReadText(Path("site.pem")));
    WriteText(Path("content.txt"), "line one\nline two\n");
    ASSERT_EQ(
        VNTAdmin({"sign", "--certificate", Path("jane-chain.pem"), "--key", Path("jane.key"), "--key-password-file",
                  Path("new-password"), "--input", Path("content.txt"), "--output", Path("content.smime")}),
        0)
        << output_;
    EXPECT_EQ(OpenSSL({"smime", "-verify", "-purpose", "any", "-in", Path("content.smime"), "-CAfile",
                       pki_.Root().certificatePath, "-out", Path("content.out")}),
              0)
        << output_;
    EXPECT_EQ(ReadText(Path("content.out")), "line one\r\nline two\r\n");
    std::string changed = ReadText(Path("content.smime"));
    changed[changed.find("line two")] = 'L';
    WriteText(Path("changed.smime"), changed);
    EXPECT_NE(OpenSSL({"smime", "-verify", "-purpose", "any", "-in", Path("changed.smime"), "-CAfile",
                       pki_.Root().certificatePath, "-out", Path("changed.out")}),
              0);

    // Revoking her certificate saves the store at once.
    ASSERT_EQ(VNTAdmin({"revoke", "--certificate", Path("jane.pem"), "--issuer-certificate", site_.certificatePath,
                        "--issuer-key", Path("site-encrypted.key"), "--key-password-file", Path("password"),
                        "--revocation-store", Path("revocations.crl")}),
              0)
        << output_;
    const AutoX509CRLStack lists = ReadX509CRLStack(ConstData(ReadText(Path("revocations.crl"))));
    CRLStore store;
    store.AddCRLs(lists.Get(), pki_.Stack({&site_}));
    const AutoX509 jane = ReadX509File(FileLocation(Path("jane.pem")));
    EXPECT_TRUE(store.IsRevoked(jane.Get(), site_.certificate.Get()));

    // Bad input is refused with a reason.
    EXPECT_EQ(VNTAdmin({"masthead", "--operator", "x:admin:master:Ann"}), 2);
    EXPECT_NE(output_.find("--operator needs a serial number"), std::string::npos) << output_;
    EXPECT_EQ(VNTAdmin(Join({"masthead", "--operator", "1:admin:master:Ann", "--output", Path("m.apxm")},
                            {"--site-certificate", Path("site.pem"), "--site-key", Path("site-encrypted.key"),
                             "--key-password-file", Path("new-password")})),
              1)
        << "the wrong password";
    EXPECT_FALSE(std::filesystem::exists(Path("m.apxm")));
}

// What a person sees when a file is wrong: a sentence naming the option and
// the file, never an internal class name.
TEST_F(VNTAdminTest, FailuresNameTheFileAtFault) {
    WriteText(Path("content.txt"), "text\n");
    const std::vector<std::string> output = {"--input", Path("content.txt"), "--output", Path("content.smime")};
    struct Case {
        std::vector<std::string> arguments;
        std::string sentence;
    };
    const Case cases[] = {
        {{"sign", "--certificate", Path("missing.pem"), "--key", Path("site-encrypted.key"), "--key-password-file",
          Path("password")},
         "vntadmin: cannot read the certificate file " + Path("missing.pem") + " (--certificate): "},
        {{"sign", "--certificate", Path("site.pem"), "--key", Path("site-encrypted.key"), "--key-password-file",
          Path("new-password")},
         "vntadmin: cannot read the key file " + Path("site-encrypted.key") + " (--key), or its password is wrong: "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VNTAdmin(Join(c.arguments, output)), 1) << output_;
        EXPECT_NE(output_.find(c.sentence), std::string::npos) << output_;
        EXPECT_EQ(output_.find("class "), std::string::npos) << output_;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("content.smime")));
}

TEST_F(VNTAdminTest, ADeploymentIsStoredAndPropagatedToTheRootServer) {
    MakeOperator("Jane", "jane", 7, false);
    ASSERT_NO_FATAL_FAILURE(Deploy());
    const std::string url = server_.URL();
    EXPECT_EQ(GetAdminField(*connection_, "SiteCertificate"), ReadText(Path("site.pem")));
    EXPECT_EQ(QueryText("select URL from REPLICATION_SERVERS where ServerID = 0"), url);
    const TemporaryFile relays;
    WriteText(relays.GetLocation().GetSystemPath(), "relay list\n");
    CreateSiteFile(*connection_, "ActionSite", "Relays.dat", relays.GetLocation());

    ASSERT_EQ(VNTAdmin({"revoke", "--certificate", Path("jane.pem"), "--issuer-certificate", site_.certificatePath,
                        "--issuer-key", Path("site-encrypted.key"), "--key-password-file", Path("password"),
                        "--revocation-store", Path("revocations.crl")}),
              0)
        << output_;
    const std::vector<std::string> propagate = {
        "propagate",  "--site-key", Path("site-encrypted.key"), "--key-password-file",  Path("password"),
        "--operator", "admin",      "--revocation-store",       Path("revocations.crl")};
    ASSERT_EQ(VNTAdmin(Join(propagate, Database())), 0) << output_;
    EXPECT_EQ(ReadText(server_.Served(1, "ActionSite.apxm")), ReadText(Path("ActionSite.apxm")));
    EXPECT_EQ(ReadText(server_.Served(1, "Relays.dat")), "relay list\n");
    EXPECT_EQ(OpenSSL({"smime", "-verify", "-purpose", "any", "-in", server_.Served(1, "__sdirlist"), "-CAfile",
                       pki_.Root().certificatePath, "-out", Path("list.txt")}),
              0)
        << output_;
    // The deployment's subscription to its own action site went with it,
    // signed by the site.
    EXPECT_EQ(
        OpenSSL({"smime", "-verify", "-purpose", "any", "-in", server_.Served(1, "Subscription for ActionSite.pxf"),
                 "-CAfile", pki_.Root().certificatePath, "-out", Path("subscription.txt")}),
        0)
        << output_;
    EXPECT_NE(ReadText(Path("subscription.txt")).find("subscribe ActionSite.apxm"), std::string::npos);

    // The action site's revocation list names Jane's certificate.
    const std::optional<DatabaseObject> list = FindSiteFile(*connection_, "ActionSite", "actionsiteRevocations.crl");
    ASSERT_TRUE(list.has_value());
    const TemporaryFile listFile;
    WriteBlobFieldToFile(*connection_, *list, listFile.GetLocation());
    const AutoX509CRLStack lists = ReadX509CRLStack(ConstData(ReadText(listFile.GetLocation().GetSystemPath())));
    CRLStore store;
    store.AddCRLs(lists.Get(), pki_.Stack({&site_}));
    const AutoX509 jane = ReadX509File(FileLocation(Path("jane.pem")));
    EXPECT_TRUE(store.IsRevoked(jane.Get(), site_.certificate.Get()));

    // An operator the masthead does not name propagates nothing.
    std::vector<std::string> stranger = propagate;
    stranger[6] = "nobody";
    EXPECT_EQ(VNTAdmin(Join(stranger, Database())), 1);
    EXPECT_NE(output_.find("No operator nobody in the masthead."), std::string::npos) << output_;
}

// An operator's own site and a custom site with an owner and a user are
// made with their certificates and propagated as sites of their own.
TEST_F(VNTAdminTest, OperatorAndCustomSitesAreMadeAndPropagated) {
    MakeOperator("Ann Admin", "admin", 1, true);
    MakeOperator("Jane", "jane", 7, false);
    ASSERT_NO_FATAL_FAILURE(Deploy());
    for (const char* account : {"'admin', 1", "'jane', 0"}) {
        Execute(std::string("select update_userinfo(") + account +
                "::smallint, now()::timestamp, 2::smallint, 0::smallint, NULL, NULL)");
    }
    const std::vector<std::string> key = {"--site-key", Path("site-encrypted.key"), "--key-password-file",
                                          Path("password")};
    const auto verifies = [&](const std::string& signedFile) {
        return OpenSSL({"smime", "-verify", "-purpose", "any", "-in", signedFile, "-CAfile",
                        pki_.Root().certificatePath, "-out", Path("verified.txt")}) == 0;
    };

    ASSERT_EQ(VNTAdmin(Join(Join({"operator-site", "--operator", "jane", "--certificate", Path("jane.pem")}, key),
                            Database())),
              0)
        << output_;
    EXPECT_TRUE(verifies(server_.ServedSite("opsite7", 1, "__sdirlist"))) << output_;
    EXPECT_EQ(QueryText("select count(*) from SITE_SUPPORTING_CERTIFICATES where SiteType = 1 and SiteTag = 'jane'"),
              "2");

    ASSERT_EQ(VNTAdmin(Join(Join({"custom-site", "--name", "Web Team", "--operator", "jane", "--certificate",
                                  Path("jane.pem"), "--description", "the web team", "--readable-by-all",
                                  "--certificate-output", Path("jane-web.pem")},
                                 key),
                            Database())),
              0)
        << output_;
    ASSERT_EQ(VNTAdmin(Join(Join({"custom-site-writer", "--name", "web team", "--operator", "admin", "--certificate",
                                  Path("admin.pem"), "--certificate-output", Path("admin-web.pem")},
                                 key),
                            Database())),
              0)
        << output_;
    // The role certificates chain to the root; the owner's holds her key.
    for (const char* role : {"jane-web.pem", "admin-web.pem"}) {
        EXPECT_EQ(
            OpenSSL({"verify", "-CAfile", pki_.Root().certificatePath, "-untrusted", Path("site.pem"), Path(role)}), 0)
            << role << output_;
    }
    const AutoX509 owner = ReadX509File(FileLocation(Path("jane-web.pem")));
    const AutoX509 jane = ReadX509File(FileLocation(Path("jane.pem")));
    EXPECT_TRUE(CertificatesSharePublicKey(owner.Get(), jane.Get()));
    EXPECT_EQ(QueryText("select string_agg(U.Username || ':' || W.IsOwner, ',' order by U.Username) from "
                        "CUSTOM_SITE_WRITERS W join USERINFO U on U.UserID = W.UserID"),
              "admin:0,jane:1");
    EXPECT_EQ(QueryText("select SiteDescription from CUSTOM_SITES where Sitename = 'Web Team'"), "the web team");

    ASSERT_EQ(VNTAdmin(Join(Join({"propagate", "--operator", "admin", "--custom-site", "Web Team"}, key), Database())),
              0)
        << output_;
    EXPECT_TRUE(verifies(server_.ServedSite("CustomSite_Web-5fTeam", 1, "__sdirlist"))) << output_;
    EXPECT_TRUE(verifies(server_.Served(1, "__sdirlist"))) << "the administrator's own site went too";

    // What does not belong is refused with a reason.
    const auto refused = [&](std::vector<std::string> arguments, const std::string& reason) {
        EXPECT_EQ(VNTAdmin(Join(Join(std::move(arguments), key), Database())), 1) << output_;
        EXPECT_NE(output_.find(reason), std::string::npos) << output_;
    };
    refused({"custom-site", "--name", "WEB TEAM", "--operator", "jane", "--certificate", Path("jane.pem"),
             "--certificate-output", Path("again.pem")},
            "The custom site WEB TEAM exists already.");
    refused({"custom-site-writer", "--name", "Ops", "--operator", "jane", "--certificate", Path("jane.pem"),
             "--certificate-output", Path("again.pem")},
            "No custom site Ops.");
    refused({"custom-site", "--name", "Ops", "--operator", "admin", "--certificate", Path("jane.pem"),
             "--certificate-output", Path("again.pem")},
            "The certificate is not an operator certificate of admin issued by the site certificate.");
    refused({"operator-site", "--operator", "admin", "--certificate", Path("admin.pem")},
            "admin is a master operator, whose site is the master action site.");
    refused({"propagate", "--operator", "admin", "--custom-site", "Ops"}, "No custom site Ops.");
    EXPECT_FALSE(std::filesystem::exists(Path("again.pem")));
}

}  // namespace
