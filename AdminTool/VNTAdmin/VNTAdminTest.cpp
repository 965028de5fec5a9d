// VNTAdmin run as a process, as an administrator or an installation script
// runs it: what it signs verifies with the openssl command line, a
// deployment it installs in a database of the test's own is propagated to a
// root server running in the test, and the run modes answer as they should.

#include "AdminTool/VNTAdmin/Tests/VNTAdminTestFixture.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "Sharewell/Settings/Configuration.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabasesInternal.h"

namespace {

using namespace vntadmin_test;

// The identity of a site's subscribe action in the action site.
std::uint32_t SubscribeActionIDOf(std::uint32_t siteNumber) { return 0x7F000000u + (siteNumber & 0x00FFFFFFu); }

TEST_F(VNTAdminTest, SignedOutputVerifiesWithOpenSSL) {
    MakeMasthead(52311, {"1:admin:master:Ann Admin", "7:jane:operator:Jane: the operator"});
    EXPECT_TRUE(Verifies(Path("ActionSite.apxm"))) << output_;
    ActionSiteMastheadItem masthead;
    masthead.Load(FileLocation(Path("ActionSite.apxm")));
    EXPECT_EQ(masthead.GetOperatorList().FindByDatabaseName(ConstData("jane")).GetSequenceNumber(), 7u);

    // Jane's certificate chains to the root; her key file opens with her password only.
    MakeOperatorCertificate("Jane: the operator", "jane", 7, false);
    EXPECT_EQ(
        OpenSSL({"verify", "-CAfile", pki_.Root().certificatePath, "-untrusted", Path("site.pem"), Path("jane.pem")}),
        0)
        << output_;
    EXPECT_EQ(OpenSSL({"pkey", "-in", Path("jane.key"), "-passin", "file:" + Path("new-password"), "-noout"}), 0);
    EXPECT_NE(OpenSSL({"pkey", "-in", Path("jane.key"), "-passin", "pass:wrong", "-noout"}), 0);

    // A file Jane signs verifies; one changed byte does not. Her password
    // comes through a descriptor here.
    WriteText(Path("jane-chain.pem"), ReadText(Path("jane.pem")) + ReadText(Path("site.pem")));
    WriteText(Path("content.txt"), "line one\nline two\n");
    ASSERT_EQ(VNTAdmin({"sign", "--certificate", Path("jane-chain.pem"), "--key", Path("jane.key"), "--key-password-fd",
                        "0", "--input", Path("content.txt"), "--output", Path("content.smime")},
                       Path("new-password")),
              0)
        << output_;
    EXPECT_TRUE(Verifies(Path("content.smime"))) << output_;
    EXPECT_EQ(ReadText(Path("verified.txt")), "line one\r\nline two\r\n");
    std::string changed = ReadText(Path("content.smime"));
    changed[changed.find("line two")] = 'L';
    WriteText(Path("changed.smime"), changed);
    EXPECT_FALSE(Verifies(Path("changed.smime")));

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
}

// The deployment's certificates as an administrator makes them: the chain
// verifies, a masthead signed with them names the server, and a second run
// keeps what the first made unless told to replace it; a host name that is
// none is refused with nothing written.
TEST_F(VNTAdminTest, DeploymentCertificatesSignAMastheadAndAreNeverOverwritten) {
    const std::string pki = Path("deployment");
    const std::vector<std::string> make = {"certificates", "--host", "server.example.org", "--output", pki};
    ASSERT_EQ(VNTAdmin(make), 0) << output_;
    for (const char* name : {"root.key", "root.pem", "authority.key", "authority.pem", "site.key", "site.pem",
                             "site-chain.pem", "site-password"}) {
        EXPECT_NE(output_.find("  " + pki + "/" + name + "\n"), std::string::npos) << output_;
    }
    EXPECT_EQ(
        OpenSSL({"verify", "-CAfile", pki + "/root.pem", "-untrusted", pki + "/authority.pem", pki + "/site.pem"}), 0)
        << output_;
    EXPECT_EQ(OpenSSL({"x509", "-in", pki + "/site.pem", "-noout", "-subject", "-email"}), 0);
    EXPECT_NE(output_.find("subject=O = Vantrel, emailAddress = admin@server.example.org, name = "
                           "Server:server.example.org, CN = Vantrel Site"),
              std::string::npos)
        << output_;

    // The masthead names the server and the organization of the certificate.
    const char* root = std::getenv("VNT_INSTALL_ROOT");
    std::filesystem::copy_file(pki + "/root.pem", std::string(root) + "/etc/trust-anchors/actionsite/deployment.pem",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(VNTAdmin({"masthead", "--port", "52311", "--output", Path("deployment.apxm"), "--site-certificate",
                        pki + "/site-chain.pem", "--site-key", pki + "/site.key", "--key-password-file",
                        pki + "/site-password"}),
              0)
        << output_;
    const std::string masthead = ReadText(Path("deployment.apxm"));
    EXPECT_NE(masthead.find("X-Patchel-Site-Gather-URL: http://server.example.org:52311/"), std::string::npos);
    EXPECT_NE(masthead.find("Organization: Vantrel"), std::string::npos);
    EXPECT_NE(masthead.find("X-Patchel-Site-Serial-Number: 3"), std::string::npos);

    // A second run keeps every file; --replace makes a new chain.
    const std::string key = ReadText(pki + "/site.key");
    EXPECT_EQ(VNTAdmin(make), 1);
    EXPECT_NE(output_.find(pki + "/site-password exists; nothing was written"), std::string::npos) << output_;
    EXPECT_EQ(ReadText(pki + "/site.key"), key);
    ASSERT_EQ(VNTAdmin(Join(make, {"--replace", "--days", "30"})), 0) << output_;
    EXPECT_NE(ReadText(pki + "/site.key"), key);
    EXPECT_NE(output_.find("valid for 30 days"), std::string::npos) << output_;

    const struct {
        std::vector<std::string> arguments;
        std::string sentence;
    } refused[] = {
        {{"certificates", "--host", "server.example.org:52311", "--output", Path("other")}, "is not a host name"},
        {{"certificates", "--host", "http://server", "--output", Path("other")}, "is not a host name"},
        {{"certificates", "--host", "-x", "--output", Path("other")}, "is not a host name"},
        {{"certificates", "--output", Path("other")}, "--host"},
        {{"certificates", "--host", "server", "--output", Path("other"), "--days", "0"}, "--days"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(VNTAdmin(c.arguments), 2) << output_;
        EXPECT_NE(output_.find(c.sentence), std::string::npos) << output_;
        EXPECT_EQ(output_.find("class "), std::string::npos) << output_;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("other")));
}

// A content site publisher's chain: it verifies, its site certificate names
// the organization and no server, and it signs a content site's masthead
// that the trust anchors for enterprise sites accept; a --host is refused.
TEST_F(VNTAdminTest, ContentSiteCertificatesNameNoServer) {
    const std::string folder = Path("publisher");
    ASSERT_EQ(VNTAdmin({"certificates", "--content-site", "--organization", "Demo Content", "--email",
                        "content@demo.example", "--output", folder}),
              0)
        << output_;
    EXPECT_EQ(OpenSSL({"verify", "-CAfile", folder + "/root.pem", "-untrusted", folder + "/authority.pem",
                       folder + "/site.pem"}),
              0)
        << output_;
    EXPECT_EQ(OpenSSL({"x509", "-in", folder + "/site.pem", "-noout", "-subject"}), 0);
    EXPECT_NE(output_.find("subject=O = Demo Content, emailAddress = content@demo.example, CN = Demo Content Site"),
              std::string::npos)
        << output_;
    EXPECT_EQ(OpenSSL({"x509", "-in", folder + "/root.pem", "-noout", "-subject"}), 0);
    EXPECT_NE(output_.find("subject=CN = Demo Content Root"), std::string::npos) << output_;
    EXPECT_EQ(OpenSSL({"pkey", "-in", folder + "/site.key", "-passin", "file:" + folder + "/site-password", "-noout"}),
              0)
        << output_;

    EXPECT_EQ(VNTAdmin({"certificates", "--content-site", "--host", "server", "--organization", "X", "--email",
                        "x@example.org", "--output", Path("other")}),
              2);
    EXPECT_NE(output_.find("leave out --host"), std::string::npos) << output_;
    EXPECT_EQ(VNTAdmin({"certificates", "--content-site", "--email", "x@example.org", "--output", Path("other")}), 2);
    EXPECT_NE(output_.find("--organization"), std::string::npos) << output_;
    EXPECT_FALSE(std::filesystem::exists(Path("other")));
}

// What a person sees when something is wrong: a sentence naming the option,
// the file or the rule at fault, never an internal class name, and nothing
// written.
TEST_F(VNTAdminTest, FailuresSayWhatIsWrong) {
    WriteText(Path("content.txt"), "text\n");
    WriteText(Path("readable-password"), "site secret\n");
    WriteText(Path("no-server.pem"), ReadText(pki_.Authority().certificatePath));
    const std::vector<std::string> output = {"--input", Path("content.txt"), "--output", Path("content.smime")};
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string sentence;
    };
    const Case cases[] = {
        {Join({"sign", "--certificate", Path("missing.pem"), "--key", Path("site-encrypted.key"), "--key-password-file",
               Path("password")},
              output),
         1, "VNTAdmin: cannot read the certificate file " + Path("missing.pem") + " (--certificate): "},
        {Join({"sign", "--certificate", Path("site.pem"), "--key", Path("site-encrypted.key"), "--key-password-file",
               Path("new-password")},
              output),
         1, "VNTAdmin: cannot read the key file " + Path("site-encrypted.key") + " (--key), or its password is wrong"},
        {Join({"sign", "--certificate", Path("site.pem"), "--key", Path("site-encrypted.key"), "--key-password-file",
               Path("readable-password")},
              output),
         1, "may be read by other users of this machine"},
        {{"masthead", "--operator", "x:admin:master:Ann"}, 2, "--operator needs a serial number"},
        {{"masthead", "--output", Path("m.apxm"), "--site-certificate", Path("no-server.pem"), "--site-key",
          Path("site-encrypted.key"), "--key-password-file", Path("password")},
         1,
         "The site certificate names no server"},
        {Join({"masthead", "--output", Path("m.apxm"), "--port", "80"}, SiteKey()), 1,
         "Invalid port number: Please select a port number in the range 1024 to 65536."},
        {Join({"masthead", "--output", Path("m.apxm"), "--exempt-url", "https://other.example/"}, SiteKey()), 1,
         "Invalid action lock exemption URL"},
        {{"delete-user"}, 2, "delete-user needs the operator's name"},
        {{"frobnicate"}, 2, "unknown command frobnicate"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VNTAdmin(c.arguments), c.status) << output_;
        EXPECT_NE(output_.find(c.sentence), std::string::npos) << output_;
        EXPECT_EQ(output_.find("class "), std::string::npos) << output_;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("content.smime")));
    EXPECT_FALSE(std::filesystem::exists(Path("m.apxm")));

    // Without the trust anchors the chain cannot be checked: the message says where they go.
    MakeMasthead(52311);
    const std::string anchors = std::string(std::getenv("VNT_INSTALL_ROOT")) + "/etc/trust-anchors/actionsite";
    std::filesystem::remove_all(anchors);
    EXPECT_EQ(VNTAdmin(Join({"masthead", "--output", Path("m.apxm")}, SiteKey())), 1);
    EXPECT_NE(output_.find("The trust anchors folder " + anchors + " holds no root certificate"), std::string::npos)
        << output_;
    EXPECT_EQ(
        VNTAdmin(Join(Join({"install", "--masthead", Path("ActionSite.apxm"), "--quiet"}, SiteKey()), Database())), 1);
    EXPECT_NE(output_.find("is not signed by a certificate this installation trusts: the trust anchors folder " +
                           anchors + " must hold the root certificate"),
              std::string::npos)
        << output_;
    EXPECT_EQ(output_.find("class "), std::string::npos) << output_;
}

// A child relay takes the deployment's masthead only under its root
// certificate and writes nothing while it refuses; set up, it names its
// parent in the four settings that pass registrations, reports, uploads and
// gathers on, and a second run keeps everything.
TEST_F(VNTAdminTest, ARelayIsSetUpFromItsDeploymentsMastheadAndRootCertificate) {
    MakeMasthead(52311);
    const std::string root = std::getenv("VNT_INSTALL_ROOT");
    std::filesystem::remove_all(root + "/etc/trust-anchors/actionsite");
    WriteText(Path("authority.pem"), ReadText(pki_.Authority().certificatePath));
    const std::vector<std::string> relay = {
        "relay",         "--parent",  "http://parent.example:52311", "--masthead", Path("ActionSite.apxm"), "--host",
        "relay.example", "--no-start"};
    const auto setting = [](int scope, const char* section, const char* subsection, const char* name) {
        return std::string(ConfigurationString(scope, section, subsection, name, "").GetText());
    };
    struct Case {
        std::vector<std::string> arguments;
        std::string sentence;
    };
    const Case refused[] = {
        {relay, "is no action-site masthead this relay can trust"},
        {Join(relay, {"--root-certificate", Path("authority.pem")}), "is no action-site masthead this relay can trust"},
        {{"relay", "--parent", "parent.example:52311", "--masthead", Path("ActionSite.apxm")},
         "is not the parent's address"},
        {{"relay", "--parent", "http://parent.example:52311/x", "--masthead", Path("ActionSite.apxm")},
         "is not the parent's address"},
        {{"relay", "--masthead", Path("ActionSite.apxm")}, "--parent is needed"},
    };
    const std::string masthead = root + "/PropServerData/Config/actionsite.apxm";
    for (const Case& c : refused) {
        EXPECT_EQ(VNTAdmin(c.arguments), 2) << output_;
        EXPECT_NE(output_.find(c.sentence), std::string::npos) << output_;
        EXPECT_EQ(output_.find("class "), std::string::npos) << output_;
        EXPECT_FALSE(std::filesystem::exists(masthead));
        EXPECT_FALSE(std::filesystem::exists(root + "/etc/trust-anchors/actionsite"));
        EXPECT_EQ(setting(2, "VNTGather", "Comm", "ParentRelayURL"), "");
    }

    const std::vector<std::string> set = Join(relay, {"--root-certificate", pki_.Root().certificatePath});
    ASSERT_EQ(VNTAdmin(set), 0) << output_;
    EXPECT_EQ(ReadText(masthead), ReadText(Path("ActionSite.apxm")));
    const std::string anchor = root + "/etc/trust-anchors/actionsite/" +
                               std::filesystem::path(pki_.Root().certificatePath).filename().string();
    EXPECT_EQ(ReadText(anchor), ReadText(pki_.Root().certificatePath));
    const std::string parent = "http://parent.example:52311/cgi-bin/vivazododuvo/";
    EXPECT_EQ(setting(2, "VNTGather", "Comm", "ParentRelayURL"), parent + "VNTGatherMirror.exe");
    EXPECT_EQ(setting(2, "VNTRelay", "PostResults", "ParentRelayURL"), parent + "PostResults.exe");
    EXPECT_EQ(setting(2, "Veroridira Dezovu", "ClientRegister", "ParentRelayURL"), parent + "ClientRegister.exe");
    EXPECT_EQ(setting(2, "VNTRelay", "UploadManager", "ParentRelayHost"), "http://parent.example:52311");
    EXPECT_EQ(setting(1, "Veroridira Dezovu", "GatherService", "HttpContentLocation"),
              "http://relay.example:52311/vnmirror/vnsites");
    EXPECT_NE(output_.find("The services were not started (--no-start)"), std::string::npos) << output_;

    ASSERT_EQ(VNTAdmin(set), 0) << output_;
    EXPECT_NE(output_.find("Masthead " + masthead + ": already there."), std::string::npos) << output_;
    EXPECT_NE(output_.find("Setting _VNTGather_Comm_ParentRelayURL\\value: already set."), std::string::npos)
        << output_;
}

// An operator is stored only once its key and certificate are in its
// folder: on a full disk the run names the folder and the cause, and no
// operator, login or masthead entry is left without its key; with room made
// the same command makes it.
TEST_F(VNTAdminTest, AnOperatorIsMadeOnlyOnceItsKeyIsWritten) {
    ASSERT_NO_FATAL_FAILURE(Install());
    const std::string disk = Path("small-disk");
    std::filesystem::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a full disk needs the right to mount a tmpfs: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } const unmount{disk};
    const std::string keys = disk + "/jane-keys";
    std::filesystem::create_directories(keys);
    {
        std::ofstream filler(disk + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {}
    }
    const std::vector<std::string> create =
        Join(Join({"create-user", jane_, "--email", "jane@example.org", "--user-password-file", Path("new-password"),
                   "--keys-output", keys},
                  Key()),
             Database());
    EXPECT_EQ(VNTAdmin(create), 1) << output_;
    EXPECT_NE(output_.find("VNTAdmin: The new operator's key and certificate could not be written into the folder " +
                           keys + " (the disk is full): the operator was not made."),
              std::string::npos)
        << output_;
    EXPECT_EQ(output_.find("class "), std::string::npos) << output_;
    EXPECT_EQ(QueryText("select count(*) from USERINFO where Username = '" + jane_ + "'"), "0");
    EXPECT_FALSE(DatabaseMasthead().GetOperatorList().HasDatabaseName(ConstData(jane_)));
    EXPECT_FALSE(CanLogIn(role_->GetDatabase(), jane_, "operator secret"));

    std::filesystem::remove(disk + "/filler");
    ASSERT_EQ(VNTAdmin(create), 0) << output_;
    EXPECT_TRUE(DatabaseMasthead().GetOperatorList().HasDatabaseName(ConstData(jane_)));
    EXPECT_EQ(OpenSSL({"pkey", "-in", keys + "/publisher.pvk", "-passin", "file:" + Path("new-password"), "-noout"}),
              0);
}

// The installers' road: a masthead, an installation with its first
// administrator, a further operator, an edit and a removal, each carried to
// the root server with the action site.
TEST_F(VNTAdminTest, AnInstallationIsReadyForTheServicesAndItsOperators) {
    // A web-reports server is set up on this computer.
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, kWebReportsKeyPath));
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, kWebReportsDatabaseKeyPath));
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, kWebReportsInstallerKeyPath));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kWebReportsInstallerKeyPath, "Hostname", "127.0.0.1"));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kWebReportsKeyPath, "Path", Path("reports")));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kWebReportsDatabaseKeyPath, "LocalDBDatabase", "reporting"));
    ASSERT_NO_FATAL_FAILURE(Install(false));
    // The console says what happened: a new database, the administrator the
    // command line names; no dialog, none upgraded.
    EXPECT_NE(output_.find("VNT Database created at the latest version.\n"), std::string::npos) << output_;
    EXPECT_NE(output_.find("Administrator " + admin_ + " created; the key and certificate are in " +
                           Path("admin-keys") + ".\n"),
              std::string::npos)
        << output_;
    EXPECT_EQ(output_.find("upgraded"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("dialog"), std::string::npos) << output_;
    EXPECT_EQ(QueryText("select Version from DBINFO"), "Viravoziri 1.97");
    EXPECT_EQ(GetAdminField(*connection_, "SiteCertificate"), ReadText(Path("site.pem")));
    EXPECT_EQ(QueryText("select URL from REPLICATION_SERVERS where ServerID = 0"),
              "http://127.0.0.1:" + std::to_string(server_.Port()) + "/");
    // The action site holds what the filling service needs of it.
    for (const char* name : {"Heartbeat Analysis", "Universal Properties"}) {
        EXPECT_EQ(QueryText(std::string("select count(*) from LOCAL_OBJECT_DEFS where Name = '") + name + "'"), "1")
            << name;
    }
    EXPECT_EQ(QueryText("select IsMaster from USERINFO where Username = '" + admin_ + "'"), "1");
    // The web-reports server lists the database, without a password.
    const std::string registration = RemoteDatabaseKeyPath(role_->GetDatabase());
    EXPECT_EQ(ReadRegistryTextOr(HKEY_LOCAL_MACHINE, registration, "DSNName", "none"), EnsurePrivateDatabase().dsn);
    EXPECT_EQ(ReadRegistryTextOr(HKEY_LOCAL_MACHINE, registration, "Username", "none"), role_->GetName());
    EXPECT_EQ(ReadRegistryTextOr(HKEY_LOCAL_MACHINE, registration, "Database", "none"), role_->GetDatabase());
    EXPECT_EQ(ReadRegistryTextOr(HKEY_LOCAL_MACHINE, registration, "Password", ""), "");
    EXPECT_EQ(ReadRegistryTextOr(HKEY_LOCAL_MACHINE, registration, "Disable", "none"), "0");
    EXPECT_EQ(output_.find("warning"), std::string::npos) << output_;
    EXPECT_EQ(ReadRegistryNumberOr(HKEY_CURRENT_USER, AdminProfile::SectionPath("LastRunInfo"), "Success", 7), 1u);
    EXPECT_EQ(OpenSSL({"verify", "-CAfile", pki_.Root().certificatePath, "-untrusted", Path("site.pem"),
                       Path("admin-keys/publisher.crt")}),
              0)
        << output_;
    EXPECT_EQ(OpenSSL({"pkey", "-in", Path("admin-keys/publisher.pvk"), "-passin", "file:" + Path("admin-password"),
                       "-noout"}),
              0);
    EXPECT_TRUE(DatabaseMasthead().GetOperatorList().HasDatabaseName(ConstData(admin_)));
    EXPECT_TRUE(Verifies(server_.Served(1, "__sdirlist"))) << output_;

    ASSERT_NO_FATAL_FAILURE(CreateJane());
    EXPECT_NE(output_.find("The operator " + jane_ + " is created, its key and certificate are in " +
                           Path("jane-keys") + " (publisher.pvk, publisher.crt), and the action site is propagated."),
              std::string::npos)
        << output_;
    const MastheadOperator jane = DatabaseMasthead().GetOperatorList().FindByDatabaseName(ConstData(jane_));
    EXPECT_EQ(jane.GetType(), "Operator");
    EXPECT_EQ(jane.GetCommonName(), "jane@example.org");
    EXPECT_TRUE(CanLogIn(role_->GetDatabase(), jane_, "operator secret"));
    EXPECT_TRUE(Verifies(server_.ServedSite("opsite" + std::to_string(jane.GetSequenceNumber()), 1, "__sdirlist")))
        << output_;
    EXPECT_EQ(VNTAdmin(Join(Join({"create-user", "bad name", "--email", "x@example.org", "--user-password-file",
                                  Path("new-password"), "--keys-output", Path("bad-keys")},
                                 Key()),
                            Database())),
              1);
    EXPECT_NE(output_.find("The username you entered contained the invalid character ' '."), std::string::npos)
        << output_;

    ASSERT_EQ(VNTAdmin(Join(Join({"edit-user", jane_, "--email", "jane.doe@example.org"}, Key()), Database())), 0)
        << output_;
    EXPECT_EQ(DatabaseMasthead().GetOperatorList().FindByDatabaseName(ConstData(jane_)).GetCommonName(),
              "jane.doe@example.org");

    ASSERT_EQ(VNTAdmin(Join(Join({"delete-user", jane_}, Key()), Database())), 0) << output_;
    EXPECT_NE(output_.find("The operator " + jane_ + " is removed, and the action site is propagated."),
              std::string::npos)
        << output_;
    EXPECT_FALSE(DatabaseMasthead().GetOperatorList().HasDatabaseName(ConstData(jane_)));
    EXPECT_EQ(QueryText("select IsDeleted from USERINFO where Username = '" + jane_ + "'"), "1");
    EXPECT_FALSE(CanLogIn(role_->GetDatabase(), jane_, "operator secret"));
    // Her certificate is revoked in the list the new masthead carries.
    const AutoX509 certificate = ReadX509File(FileLocation(Path("jane-keys/publisher.crt")));
    CRLStore store;
    const MastheadItem masthead = DatabaseMasthead();
    ASSERT_EQ(masthead.GetSignatureCount(), 1u);
    PKCS7* signature = masthead.GetSignatures().front().Get();
    store.AddCRLs(signature->d.sign->crl, pki_.Stack({&site_}));
    EXPECT_TRUE(store.IsRevoked(certificate.Get(), site_.certificate.Get()));
}

// The commands that delete or rewrite data ask first, and run whole.
TEST_F(VNTAdminTest, MaintenanceModesConfirmAndRunWhole) {
    WriteFreshSchema();
    SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 0);
    Execute("insert into COMPUTERS (ComputerID, LastReportTime, IsDeleted, ReportNumber) values (7, now(), 0, 1)");
    Execute(
        "insert into ACTIONRESULTS (ComputerID, ActionID, State, ReportNumber, TryCount, RetryCount, LineNumber) "
        "values (7, 40, 1, 1, 0, 0, 0)");
    Execute(
        "insert into ADMINFIELDS (FieldName, FieldContents, ManyVersion) values ('Keep', 'me', "
        "decode('00000001', 'hex'))");

    // Not confirmed: nothing changes.
    EXPECT_EQ(VNTAdmin(Join({"delete-all-tables"}, Database())), 3);
    EXPECT_NE(output_.find("not confirmed, nothing changed; give --yes to confirm."), std::string::npos) << output_;
    EXPECT_EQ(QueryText("select count(*) from COMPUTERS"), "1");

    ASSERT_EQ(VNTAdmin(Join({"clear-computer-data", "--yes"}, Database())), 0) << output_;
    EXPECT_NE(output_.find("All computer data in the selected database has been successfully deleted."),
              std::string::npos);
    EXPECT_EQ(QueryText("select IsDeleted from COMPUTERS where ComputerID = 7"), "1");
    EXPECT_EQ(QueryText("select count(*) from ACTIONRESULTS"), "0");

    ASSERT_EQ(VNTAdmin(Join({"delete-all-tables", "--yes"}, Database())), 0) << output_;
    EXPECT_EQ(QueryText("select count(*) from COMPUTERS"), "0");
    EXPECT_EQ(QueryText("select FieldContents from ADMINFIELDS where FieldName = 'Keep'"), "me");
    EXPECT_EQ(QueryText("select Version from DBINFO"), "Viravoziri 1.97");

    Execute("update DBINFO set DatabaseEpoch = '2001-02-03'");
    ASSERT_EQ(VNTAdmin(Join({"reset-epoch", "--yes"}, Database())), 0) << output_;
    EXPECT_NE(QueryText("select DatabaseEpoch from DBINFO"), "2001-02-03 00:00:00");

    // Detached, the database takes no connection until it is installed again.
    connection_.reset();
    ASSERT_EQ(VNTAdmin(Join({"detach", "--yes"}, Database())), 0) << output_;
    EXPECT_FALSE(CanLogIn(role_->GetDatabase(), role_->GetName(), role_->GetPassword()));
    ASSERT_EQ(VNTAdmin(Join({"upgrade", "--quiet"}, Database())), 0) << output_;
    EXPECT_TRUE(CanLogIn(role_->GetDatabase(), role_->GetName(), role_->GetPassword()));
}

// The command "upgrade" asks before it creates a database or a schema, or
// changes one: without an answer nothing changes (exit status 3). A
// database the web-reports server does not list is listed only when told,
// and the run says what it listed.
TEST_F(VNTAdminTest, AnUpgradeAsksFirstAndListsTheDatabaseOnlyWhenTold) {
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, kWebReportsKeyPath));
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, kWebReportsInstallerKeyPath));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kWebReportsInstallerKeyPath, "Hostname", "127.0.0.1"));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kWebReportsKeyPath, "Path", Path("reports")));
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, kWebReportsDatabaseKeyPath));
    ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, kWebReportsDatabaseKeyPath, "LocalDBDatabase", "reporting"));
    const std::string registration = RemoteDatabaseKeyPath(role_->GetDatabase());
    const std::string missing = role_->GetDatabase() + "_new";
    const std::vector<std::string> missingDatabase = {"--database",     missing,           "--user",
                                                      role_->GetName(), "--password-file", Path("db-password")};
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        const char* question;
    } unanswered[] = {
        {"no schema", Join({"upgrade"}, Database()), "holds no schema. Do you want to create the schema of version"},
        {"silent, no schema", Join({"upgrade", "--silent"}, Database()), "holds no schema."},
        {"no database, creation asked for", Join({"upgrade", "--create-database"}, missingDatabase),
         " does not exist. Do you want to create it"},
    };
    for (const auto& c : unanswered) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VNTAdmin(c.arguments), 3) << output_;
        EXPECT_NE(output_.find(c.question), std::string::npos) << output_;
        EXPECT_NE(output_.find("not confirmed, nothing changed; give --yes to confirm."), std::string::npos) << output_;
        EXPECT_EQ(QueryText("select count(*) from information_schema.tables where table_name = 'dbinfo'"), "0");
        EXPECT_EQ(QueryText("select count(*) from pg_catalog.pg_database where datname = '" + missing + "'"), "0");
        EXPECT_EQ(ReadRegistryTextOr(HKEY_LOCAL_MACHINE, registration, "Database", "none"), "none");
    }

    // A database that does not exist is created only when asked for: a
    // mistyped name is refused, confirmed or not.
    for (const char* confirmed : {"--quiet", "--yes"}) {
        SCOPED_TRACE(confirmed);
        EXPECT_EQ(VNTAdmin(Join({"upgrade", confirmed}, missingDatabase)), 2) << output_;
        EXPECT_NE(output_.find("The database " + missing +
                               " does not exist, and an upgrade creates none unless --create-database is given"),
                  std::string::npos)
            << output_;
        EXPECT_EQ(QueryText("select count(*) from pg_catalog.pg_database where datname = '" + missing + "'"), "0");
    }

    // Confirmed: the schema, and the database left unlisted, as the run says.
    ASSERT_EQ(VNTAdmin(Join({"upgrade", "--yes"}, Database())), 0) << output_;
    EXPECT_EQ(QueryText("select Version from DBINFO"), "Viravoziri 1.97");
    EXPECT_NE(output_.find("The database " + role_->GetDatabase() +
                           " is not listed among the web-reports server's databases, and stays so; give "
                           "--list-in-web-reports to list it there."),
              std::string::npos)
        << output_;
    EXPECT_EQ(ReadRegistryTextOr(HKEY_LOCAL_MACHINE, registration, "Database", "none"), "none");

    // At the current version nothing is asked; told, the run lists it.
    ASSERT_EQ(VNTAdmin(Join({"upgrade", "--list-in-web-reports"}, Database())), 0) << output_;
    EXPECT_EQ(output_.find("Do you want"), std::string::npos) << output_;
    EXPECT_NE(output_.find("The database " + role_->GetDatabase() +
                           " is now listed among the web-reports server's databases (data source " +
                           EnsurePrivateDatabase().dsn + ", login " + role_->GetName() + ")."),
              std::string::npos)
        << output_;
    EXPECT_EQ(ReadRegistryTextOr(HKEY_LOCAL_MACHINE, registration, "Database", "none"), role_->GetDatabase());
    ASSERT_EQ(VNTAdmin(Join({"upgrade"}, Database())), 0) << output_;
    EXPECT_NE(output_.find("The entry of the database " + role_->GetDatabase() +
                           " among the web-reports server's databases is brought up to date"),
              std::string::npos)
        << output_;
}

// Only the deployment's master database is administered: this server's ID
// must be the one the admin field "Z:masterDatabaseServerID" names (server 0
// when it names none).
TEST_F(VNTAdminTest, OnlyTheMasterDatabaseIsAdministered) {
    WriteFreshSchema();
    SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 3);
    const auto refusal = [](int master, int here) {
        return "The current database is not the master database for this deployment.  In this deployment,\r\nthe "
               "master database server has a server ID of " +
               std::to_string(master) + ", and the server being connected to has a\r\nserver ID of " +
               std::to_string(here) +
               ".  VNTAdmin management operations must take place through the master \r\ndatabase server.";
    };
    const struct {
        const char* master;  // nullptr: no such admin field
        bool refused;
        int masterID;
    } cases[] = {{nullptr, true, 0}, {"5", true, 5}, {"3", false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.master ? c.master : "no master field");
        if (c.master) SetAdminField(*connection_, "Z:masterDatabaseServerID", c.master);
        const int status = VNTAdmin(Join(Join({"create-user", "x", "--email", "x@example.org"}, Key()), Database()));
        if (c.refused) {
            EXPECT_EQ(status, 3) << output_;  // cancelled after the message
            EXPECT_NE(output_.find(refusal(c.masterID, 3)), std::string::npos) << output_;
        } else {
            // Past the check the run goes on to the site credentials.
            EXPECT_EQ(output_.find("is not the master database"), std::string::npos) << output_;
            EXPECT_NE(output_.find("VNTAdmin needs this server's action site masthead"), std::string::npos) << output_;
        }
    }
}

// The version check, a refused login and an unreachable server, in both
// forms of the command line.
TEST_F(VNTAdminTest, TheDatabaseGuardsAnswerAsTheyShould) {
    WriteFreshSchema();
    SetDatabaseVersionAndServerID(*connection_, "Viravoziri 2.00", 0);
    EXPECT_EQ(VNTAdmin(Join(Join({"create-user", "x", "--email", "x@example.org"}, Key()), Database())), 3);
    EXPECT_NE(output_.find("Unable to connect to database version 'Viravoziri 2.00'; expected version 'Viravoziri "
                           "1.97'. VNT Admin will now exit."),
              std::string::npos)
        << output_;
    EXPECT_EQ(VNTAdmin(Join({"upgrade", "--quiet"}, Database())), 1);
    EXPECT_NE(output_.find("Unable to upgrade to database version 'Viravoziri 1.97' from database version "
                           "'Viravoziri 2.00'."),
              std::string::npos)
        << output_;
    EXPECT_EQ(QueryText("select Version from DBINFO"), "Viravoziri 2.00");

    WriteSecret(Path("wrong-password"), "not the password\n");
    const std::vector<std::string> wrong = {"--database",     role_->GetDatabase(), "--user",
                                            role_->GetName(), "--password-file",    Path("wrong-password")};
    EXPECT_EQ(VNTAdmin(Join({"upgrade"}, wrong)), 1);
    EXPECT_NE(output_.find("Unable to connect to the database: "), std::string::npos) << output_;

    // A silent run logs the failure and shows nothing, not even a window
    // where a display is at hand; a password on the command line is warned
    // about on the console.
    const std::string log = Path("admin-debug.log");
    ASSERT_TRUE(CreateRegistryKey(HKEY_CURRENT_USER, kAdminProfileKey));
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kAdminProfileKey, "DebugOut", log));
    ASSERT_EQ(::setenv("QT_QPA_PLATFORM", "offscreen", 1), 0);
    EXPECT_EQ(VNTAdmin({"timeout", "120", VNT_ADMIN_PATH, "/silentupgrade", "/dsn:" + EnsurePrivateDatabase().dsn,
                        "/dbname:" + role_->GetDatabase(), "/username:" + role_->GetName(), "/password:not-it"},
                       "", false),
              1);
    ::unsetenv("QT_QPA_PLATFORM");
    EXPECT_NE(output_.find("The password given on the command line can be read by other users"), std::string::npos)
        << output_;
    EXPECT_EQ(output_.find("Unable to connect to the database: "), std::string::npos) << output_;
    EXPECT_NE(ReadText(log).find("Unable to connect to the database."), std::string::npos);

    // No server where the options point.
    EXPECT_EQ(VNTAdmin({"upgrade", "--driver", EnsurePrivateDatabase().driver, "--server", "127.0.0.1,1", "--database",
                        "x", "--user", "x", "--password-file", Path("wrong-password")}),
              1);
    EXPECT_NE(output_.find("Unable to connect to the database: "), std::string::npos) << output_;
}

// An operator's own site and a custom site with an owner and a user are
// made with their certificates and propagated as sites of their own.
TEST_F(VNTAdminTest, OperatorAndCustomSitesAreMadeAndPropagated) {
    ASSERT_NO_FATAL_FAILURE(Install());
    ASSERT_NO_FATAL_FAILURE(CreateJane());
    const std::string janeCertificate = Path("jane-keys/publisher.crt");
    const std::string adminCertificate = Path("admin-keys/publisher.crt");

    ASSERT_EQ(VNTAdmin(Join(Join({"custom-site", "--name", "Web Team", "--operator", jane_, "--certificate",
                                  janeCertificate, "--description", "the web team", "--readable-by-all",
                                  "--certificate-output", Path("jane-web.pem")},
                                 Key()),
                            Database())),
              0)
        << output_;
    ASSERT_EQ(VNTAdmin(Join(Join({"custom-site-writer", "--name", "web team", "--operator", admin_, "--certificate",
                                  adminCertificate, "--certificate-output", Path("admin-web.pem")},
                                 Key()),
                            Database())),
              0)
        << output_;
    for (const char* role : {"jane-web.pem", "admin-web.pem"}) {
        EXPECT_EQ(
            OpenSSL({"verify", "-CAfile", pki_.Root().certificatePath, "-untrusted", Path("site.pem"), Path(role)}), 0)
            << role << output_;
    }
    EXPECT_EQ(QueryText("select SiteDescription from CUSTOM_SITES where Sitename = 'Web Team'"), "the web team");
    ASSERT_EQ(VNTAdmin(Join(Join({"propagate", "--operator", admin_, "--custom-site", "Web Team"}, Key()), Database())),
              0)
        << output_;
    EXPECT_TRUE(Verifies(server_.ServedSite("CustomSite_Web-5fTeam", 1, "__sdirlist"))) << output_;

    // Jane, its owner and no administrator, signs the custom site with her
    // own key and certificate, and no site key: the root server takes the
    // version under the custom site's policy, her role certificate beside
    // her signature.
    const std::vector<std::string> janeSigns = {"--key",         Path("jane-keys/publisher.pvk"), "--certificate",
                                                janeCertificate, "--key-password-file",           Path("new-password")};
    ASSERT_EQ(
        VNTAdmin(Join(Join({"propagate", "--operator", jane_, "--custom-site", "Web Team"}, janeSigns), Database())), 0)
        << output_;
    const std::string janeList = server_.ServedSite("CustomSite_Web-5fTeam", 2, "__sdirlist");
    ASSERT_TRUE(std::filesystem::exists(janeList)) << output_;
    // The authority and the site certificate come from the masthead, as the
    // agents and the root server take them.
    WriteText(Path("deployment-chain.pem"), ReadText(pki_.Root().certificatePath) + ReadText(Path("site.pem")));
    EXPECT_EQ(OpenSSL({"smime", "-verify", "-purpose", "any", "-in", janeList, "-CAfile", Path("deployment-chain.pem"),
                       "-out", Path("verified.txt"), "-signer", Path("signer.pem")}),
              0)
        << output_;
    EXPECT_EQ(EncodeX509DER(ReadX509File(FileLocation(Path("signer.pem"))).Get()),
              EncodeX509DER(ReadX509File(FileLocation(janeCertificate)).Get()));

    const auto refused = [&](std::vector<std::string> arguments, const std::string& reason) {
        EXPECT_EQ(VNTAdmin(Join(Join(std::move(arguments), Key()), Database())), 1) << output_;
        EXPECT_NE(output_.find(reason), std::string::npos) << output_;
    };
    refused({"custom-site", "--name", "WEB TEAM", "--operator", jane_, "--certificate", janeCertificate,
             "--certificate-output", Path("again.pem")},
            "The custom site WEB TEAM exists already.");
    refused({"operator-site", "--operator", admin_, "--certificate", adminCertificate},
            admin_ + " is a master operator, whose site is the master action site.");
    refused({"propagate", "--operator", "nobody"}, "No operator nobody in the masthead.");
    // Her own key signs only what her certificate names her for.
    EXPECT_EQ(VNTAdmin(Join(Join({"propagate", "--operator", admin_}, janeSigns), Database())), 1) << output_;
    EXPECT_NE(output_.find("The certificate " + janeCertificate + " is not the certificate of " + admin_ + "."),
              std::string::npos)
        << output_;
    EXPECT_FALSE(std::filesystem::exists(Path("again.pem")));
}

// Propagating every operator site publishes each operator's own site again
// and leaves the master action site alone: the master operators (whatever
// their names) have no operator site.
TEST_F(VNTAdminTest, EveryOperatorSiteIsPropagatedAgainAndNoMasterOperator) {
    ASSERT_NO_FATAL_FAILURE(Install());
    ASSERT_NO_FATAL_FAILURE(CreateJane());
    const std::string janeSite =
        "opsite" +
        std::to_string(DatabaseMasthead().GetOperatorList().FindByDatabaseName(ConstData(jane_)).GetSequenceNumber());
    // The versions a site has published.
    const auto versions = [&](const std::string& folder) {
        std::uint32_t count = 0;
        while (std::filesystem::exists(server_.ServedSite(folder, count + 1, "__sdirlist"))) ++count;
        return count;
    };
    const std::uint32_t masterVersions = versions("actionsite");
    ASSERT_GE(masterVersions, 1u);
    ASSERT_EQ(versions(janeSite), 1u);
    ASSERT_NE(admin_, "Administrator") << "a master operator of another name";

    ASSERT_EQ(VNTAdmin(Join(Join({"propagate-operator-sites"}, Key()), Database())), 0) << output_;
    EXPECT_NE(output_.find("Every operator site is propagated."), std::string::npos) << output_;
    EXPECT_EQ(versions(janeSite), 2u);
    EXPECT_TRUE(Verifies(server_.ServedSite(janeSite, 2, "__sdirlist"))) << output_;
    EXPECT_EQ(versions("actionsite"), masterVersions) << "the master action site is not propagated again";
}

// Actions are written and signed by whoever publishes them (the site key
// for the master action site, an operator's own key otherwise), content
// sites are subscribed, and what a revoked operator signed is found and
// signed again.
TEST_F(VNTAdminTest, ContentIsSignedByItsPublisherAndResignedWhenItsSignerIsRevoked) {
    ASSERT_NO_FATAL_FAILURE(Install());
    ASSERT_NO_FATAL_FAILURE(CreateJane());
    WriteText(Path("restart.txt"), "restart\n");
    // The DER of the signer's certificate, and of a certificate file's first.
    const auto signerOf = [&](const std::string& signedFile) {
        EXPECT_EQ(OpenSSL({"smime", "-verify", "-purpose", "any", "-in", signedFile, "-CAfile",
                           pki_.Root().certificatePath, "-out", Path("verified.txt"), "-signer", Path("signer.pem")}),
                  0)
            << output_;
        return EncodeX509DER(ReadX509File(FileLocation(Path("signer.pem"))).Get());
    };
    const auto certificateOf = [](const std::string& file) {
        return EncodeX509DER(ReadX509File(FileLocation(file)).Get());
    };

    // With the site key, into the master action site (its fourth version:
    // the installation made two, Jane's creation one).
    ASSERT_EQ(VNTAdmin(Join(Join({"action", "--name", "Restart", "--script", Path("restart.txt"), "--relevance",
                                  "exists file \"/etc/hosts\""},
                                 Key()),
                            Database())),
              0)
        << output_;
    EXPECT_NE(output_.find("\"Restart\" is signed and propagated."), std::string::npos) << output_;
    EXPECT_EQ(QueryText("select count(*) from ACTION_DEFS where Name = 'Restart'"), "1");
    EXPECT_EQ(signerOf(server_.Served(4, "__sdirlist")), certificateOf(site_.certificatePath));

    // The administrator with the administrator's own key: no site key.
    ASSERT_EQ(VNTAdmin(Join({"action", "--name", "Own key", "--script", Path("restart.txt"), "--operator", admin_,
                             "--key", Path("admin-keys/publisher.pvk"), "--certificate",
                             Path("admin-keys/publisher.crt"), "--key-password-file", Path("admin-password")},
                            Database())),
              0)
        << output_;
    EXPECT_EQ(signerOf(server_.Served(5, "__sdirlist")), certificateOf(Path("admin-keys/publisher.crt")));

    // Jane, no administrator, publishes in her own site with her own key.
    const std::uint32_t serial =
        DatabaseMasthead().GetOperatorList().FindByDatabaseName(ConstData(jane_)).GetSequenceNumber();
    ASSERT_EQ(VNTAdmin(Join({"action", "--name", "Jane's", "--script", Path("restart.txt"), "--operator", jane_,
                             "--key", Path("jane-keys/publisher.pvk"), "--certificate", Path("jane-keys/publisher.crt"),
                             "--key-password-file", Path("new-password")},
                            Database())),
              0)
        << output_;
    EXPECT_EQ(signerOf(server_.ServedSite("opsite" + std::to_string(serial), 2, "__sdirlist")),
              certificateOf(Path("jane-keys/publisher.crt")));

    // A content site of the deployment's own signer is subscribed.
    const std::string document =
        "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"m\"\r\nX-Patchel-Site-Masthead-Version: "
        "2\r\nX-Patchel-Site-Name: updates\r\nX-Patchel-Site-Gather-URL: http://sites.example/updates\r\n"
        "X-Patchel-Site-Unique-Site-ID: 101\r\n\r\n\r\n--m\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n"
        "\r\n--m--\r\n";
    WriteText(Path("updates.efxm"), pki_.Sign(document, site_, {&pki_.Authority()}, "sha256"));
    ASSERT_EQ(VNTAdmin(Join(Join({"subscribe", "--masthead", Path("updates.efxm")}, Key()), Database())), 0) << output_;
    EXPECT_EQ(QueryText("select count(*) from SITENAMEMAP where SiteURL = 'http://sites.example/updates'"), "1");

    // The deployment's own masthead, as issued and as stored now, is no
    // content site: refused with a sentence, the action site's subscription
    // and its versions as they were.
    const std::string subscription =
        "select md5(SubscribeSMIME) || ' ' || SiteURL || ' ' || count(*) over () from "
        "SITENAMEMAP where Sitename = 'ActionSite'";
    const std::string subscribed = QueryText(subscription);
    const auto servedVersions = [&] {
        std::uint32_t count = 0;
        while (std::filesystem::exists(server_.Served(count + 1, "__sdirlist"))) ++count;
        return count;
    };
    const std::uint32_t actionSiteVersions = servedVersions();
    WriteText(Path("stored.apxm"), GetAdminField(*connection_, "Masthead"));
    for (const std::string& own : {Path("ActionSite.apxm"), Path("stored.apxm")}) {
        EXPECT_EQ(VNTAdmin(Join(Join({"subscribe", "--masthead", own}, Key()), Database())), 1) << output_;
        EXPECT_NE(output_.find("names this deployment's own action site"), std::string::npos) << output_;
        EXPECT_NE(output_.find("Nothing was changed."), std::string::npos) << output_;
        EXPECT_EQ(output_.find("Subscribed"), std::string::npos) << output_;
        EXPECT_EQ(QueryText(subscription), subscribed);
        EXPECT_EQ(servedVersions(), actionSiteVersions);
    }

    // A well-signed masthead whose site name would lead agents' and
    // servers' files out of their folders: refused, nothing recorded.
    const std::string sites = "select count(*) from SITENAMEMAP";
    const std::string siteCount = QueryText(sites);
    for (const std::string& name : {std::string("../../escaped"), std::string("sub/site"), std::string(".hidden")}) {
        std::string escaping = document;
        escaping.replace(escaping.find("X-Patchel-Site-Name: updates"), 28, "X-Patchel-Site-Name: " + name);
        escaping.replace(escaping.find("Unique-Site-ID: 101"), 19, "Unique-Site-ID: 102");
        WriteText(Path("escaping.efxm"), pki_.Sign(escaping, site_, {&pki_.Authority()}, "sha256"));
        EXPECT_EQ(VNTAdmin(Join(Join({"subscribe", "--masthead", Path("escaping.efxm")}, Key()), Database())), 1)
            << output_;
        EXPECT_NE(output_.find("cannot be a file name"), std::string::npos) << name << ": " << output_;
        EXPECT_NE(output_.find("Nothing was changed."), std::string::npos) << name << ": " << output_;
        EXPECT_EQ(QueryText(sites), siteCount) << name;
    }

    // Jane's certificate revoked: her action no longer verifies, and is
    // signed again with the site key.
    WriteText(Path("site-only.pem"), ReadText(site_.certificatePath));
    ASSERT_EQ(VNTAdmin({"revoke", "--certificate", Path("jane-keys/publisher.crt"), "--issuer-certificate",
                        Path("site-only.pem"), "--issuer-key", Path("site-encrypted.key"), "--key-password-file",
                        Path("password"), "--revocation-store", Path("revocations.crl")}),
              0)
        << output_;
    const std::vector<std::string> revocations = {"--revocation-store", Path("revocations.crl")};
    ASSERT_EQ(VNTAdmin(Join(Join({"find-invalid-signatures"}, revocations), Database())), 0) << output_;
    EXPECT_NE(output_.find("The following items in this database are invalidly signed and must be deleted or "
                           "resigned:"),
              std::string::npos)
        << output_;
    EXPECT_NE(output_.find("\"Jane's\""), std::string::npos) << output_;
    EXPECT_EQ(output_.find("\"Restart\""), std::string::npos) << output_;
    ASSERT_EQ(VNTAdmin(Join(Join(Join({"resign"}, revocations), Key()), Database())), 0) << output_;
    ASSERT_EQ(VNTAdmin(Join(Join({"find-invalid-signatures"}, revocations), Database())), 0) << output_;
    EXPECT_NE(output_.find("No invalidly signed content found!"), std::string::npos) << output_;
}

// Content sites of different publishers often carry one site number (each
// taken from its signer's certificate serial): the deployment subscribes to
// every one all the same, each under a number and subscription actions of
// its own, and unsubscribes from one, whose row keeps its number for a later
// subscription while a new site takes another.
TEST_F(VNTAdminTest, EveryContentSiteIsSubscribedWhateverItsNumberAndOneIsUnsubscribed) {
    ASSERT_NO_FATAL_FAILURE(Install());
    // Two publishers under an enterprise root the deployment trusts, each
    // certificate with the serial 3 (as a publisher's own openssl commands
    // give it), which stands for the site number of mastheads without one.
    CommandLinePKI publishers("Content");
    const std::string enterprise = std::string(std::getenv("VNT_INSTALL_ROOT")) + "/etc/trust-anchors/enterprise";
    std::filesystem::create_directories(enterprise);
    std::filesystem::copy_file(publishers.Root().certificatePath, enterprise + "/content-root.pem",
                               std::filesystem::copy_options::overwrite_existing);
    std::map<std::string, CommandLinePKI::Identity> publisher;
    for (const char* name : {"first", "second", "third"}) {
        publisher[name] = publishers.MakeCertificate(
            name, std::string("/O=Publisher ") + name + "/emailAddress=content@example.org/CN=Content Site",
            &publishers.Authority(), 3,
            {"basicConstraints = critical,CA:TRUE", "subjectKeyIdentifier = hash",
             "authorityKeyIdentifier = keyid:always"});
    }
    const auto contentSite = [&](const std::string& name) {
        const std::string document =
            "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"m\"\r\nX-Patchel-Site-Masthead-Version: "
            "2\r\nX-Patchel-Site-Name: " +
            name + "\r\nX-Patchel-Site-Gather-URL: http://sites.example/" + name +
            "\r\n\r\n\r\n--m\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n\r\n--m--\r\n";
        WriteText(Path(name + ".efxm"),
                  publishers.Sign(document, publisher.at(name), {&publishers.Authority()}, "sha256"));
        return Path(name + ".efxm");
    };
    const auto subscribe = [&](const std::string& name) {
        return VNTAdmin(Join(Join({"subscribe", "--masthead", contentSite(name)}, Key()), Database()));
    };
    const auto unsubscribe = [&](const std::string& url) {
        return VNTAdmin(Join(Join({"unsubscribe", "--site-url", url}, Key()), Database()));
    };
    const auto sites = [&] {
        return QueryText(
            "select string_agg(UndecoratedSitename || ' ' || SiteID || ' ' || IsDeleted, ', ' order by SiteID) "
            "from SITENAMEMAP where SiteURL like 'http://sites.example/%'");
    };
    // The newest version of the action site the root server publishes.
    const auto newest = [&] {
        std::uint32_t version = 1;
        while (std::filesystem::exists(server_.Served(version + 1, "__sdirlist"))) ++version;
        return version;
    };
    const auto served = [&](const std::string& name) {
        const std::string path = server_.Served(newest(), name);
        return std::filesystem::exists(path) ? ReadText(path) : std::string();
    };

    ASSERT_EQ(subscribe("first"), 0) << output_;
    ASSERT_EQ(subscribe("second"), 0) << output_;
    EXPECT_NE(output_.find("Subscribed to http://sites.example/second."), std::string::npos) << output_;
    EXPECT_EQ(sites(), "first 3 0, second 4 0");
    // Each subscription action under its own identity, both in the action site.
    EXPECT_NE(served("Subscription for first.pxf").find("X-Patchel-ID: " + std::to_string(SubscribeActionIDOf(3))),
              std::string::npos);
    EXPECT_NE(served("Subscription for second.pxf").find("X-Patchel-ID: " + std::to_string(SubscribeActionIDOf(4))),
              std::string::npos);

    // Unsubscribed (the address's case does not matter): the row is deleted
    // with its unsubscribe action, and the action site no longer subscribes
    // agents to it.
    ASSERT_EQ(unsubscribe("HTTP://sites.example/FIRST"), 0) << output_;
    EXPECT_NE(output_.find("Unsubscribed from HTTP://sites.example/FIRST."), std::string::npos) << output_;
    EXPECT_EQ(sites(), "first 3 1, second 4 0");
    EXPECT_EQ(QueryText("select length(SubscribeSMIME) || ' ' || (UnsubscribeSMIME like '%Unsubscribe from Site "
                        "http://sites.example/first%') from SITENAMEMAP where UndecoratedSitename = 'first'"),
              "0 true");
    EXPECT_EQ(served("Subscription for first.pxf"), "");
    EXPECT_NE(served("Subscription for second.pxf"), "");

    // Nothing to unsubscribe from: a sentence, nothing changed.
    const std::uint32_t versions = newest();
    for (const std::string& url : {std::string("http://sites.example/first"), std::string("http://sites.example/no"),
                                   QueryText("select SiteURL from SITENAMEMAP where Sitename = 'ActionSite'")}) {
        EXPECT_EQ(unsubscribe(url), 1) << output_;
        EXPECT_NE(output_.find("Nothing was changed."), std::string::npos) << url << ": " << output_;
        EXPECT_EQ(output_.find("class "), std::string::npos) << output_;
    }
    EXPECT_EQ(newest(), versions);
    EXPECT_EQ(sites(), "first 3 1, second 4 0");

    // A new site does not take the unsubscribed one's number; subscribed
    // again, that one gets its own back.
    ASSERT_EQ(subscribe("third"), 0) << output_;
    ASSERT_EQ(subscribe("first"), 0) << output_;
    EXPECT_EQ(sites(), "first 3 0, second 4 0, third 5 0");
    EXPECT_NE(served("Subscription for first.pxf"), "");
}

}  // namespace
