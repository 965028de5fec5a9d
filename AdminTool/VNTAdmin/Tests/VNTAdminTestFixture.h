#pragma once
// Test support for the tests that run VNTAdmin as a process: a deployment's
// site certificate naming its server and its publisher, its key in an
// encrypted key file written by openssl, the root as the trust anchor of
// mastheads in the installation the test runs in, a root server in the test
// that publishes the action site, and the runs every test takes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "AdminTool/Application/AdminProfile.h"
#include "AdminTool/Propagation/PublishingRootServer.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/Objects/SiteFiles.h"
#include "Database/Queries/Operators/OperatorTestSupport.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/OpenSSL/CRLStore.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Signing/SigningTestSupport.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Windows/Registry/Registry.h"
#include "Windows/RevocationStore/CRLSetEncoding.h"

namespace vntadmin_test {

using signing_test::ReadText;
using signing_test::WriteText;

// What scripts/db-env exports for the private PostgreSQL, which a server's
// administrator does not have.
inline constexpr const char* kPrivateDatabaseVariables[] = {
    "VNT_DB_DIR", "VNT_DB_PORT",   "VNT_DB_OS_USER",  "VNT_DB_HOST", "VNT_DB_SOCKET_DIR", "VNT_DB_NAME", "VNT_DB_USER",
    "VNT_DB_DSN", "VNT_DB_DRIVER", "VNT_DB_PASSWORD", "ODBCSYSINI",  "ODBCINSTINI",       "ODBCINI"};

// A text only its owner may read, as every secret file must be.
inline void WriteSecret(const std::string& path, const std::string& text) {
    WriteText(path, text);
    ::chmod(path.c_str(), 0600);
}

// A deployment's site certificate naming its server and its publisher, its
// key in an encrypted key file written by openssl, and the root as the trust
// anchor of mastheads in the installation the test runs in.
class VNTAdminTest : public SchemaDatabaseTest {
protected:
    void SetUp() override {
        SchemaDatabaseTest::SetUp();
        InstallOperatorLoginsForTest(*role_);
        site_ =
            pki_.MakeCertificate("site", "/O=Example Org/emailAddress=admin@example.org/name=Server:127.0.0.1/CN=Site",
                                 &pki_.Authority(), 4242,
                                 {"basicConstraints = critical,CA:TRUE", "subjectKeyIdentifier = hash",
                                  "authorityKeyIdentifier = keyid:always"},
                                 "", 3650);
        WriteSecret(Path("password"), "site secret\n");
        WriteSecret(Path("new-password"), "operator secret\n");
        WriteSecret(Path("db-password"), role_->GetPassword() + "\n");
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
        // The process's anchors may have been read for an earlier test.
        MastheadTrustAnchors::GetInstance().AddAnchor(MastheadKindActionSite, pki_.Root().certificate.Get());
        admin_ = names_.MakePlain("adm");
        jane_ = names_.MakePlain("jane");
    }

    std::string Path(const std::string& name) const { return pki_.Path(name); }

    // Runs VNTAdmin; its exit status, with what it wrote in `output_`.
    // `program` false: the arguments name the program themselves.
    int VNTAdmin(std::vector<std::string> arguments, const std::string& input = "", bool program = true) {
        if (program) arguments.insert(arguments.begin(), VNT_ADMIN_PATH);
        return RunProgram(arguments, output_, input);
    }
    std::vector<std::string> SiteKey() const {
        return {"--site-certificate",       Path("site.pem"),      "--site-key",
                Path("site-encrypted.key"), "--key-password-file", Path("password")};
    }
    std::vector<std::string> Key() const {
        return {"--site-key", Path("site-encrypted.key"), "--key-password-file", Path("password")};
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
    bool Verifies(const std::string& signedFile) {
        return OpenSSL({"smime", "-verify", "-purpose", "any", "-in", signedFile, "-CAfile",
                        pki_.Root().certificatePath, "-out", Path("verified.txt")}) == 0;
    }

    // A masthead with the operators given (SERIAL:DBNAME:ROLE:NAME), or
    // without operators through the masthead-creation mode. It signs a file
    // and reads no database, so it runs as on a server without the private
    // instance's variables and with no database server named.
    void MakeMasthead(std::uint32_t port, const std::vector<std::string>& operators = {}) {
        std::vector<std::string> arguments = {"env"};
        for (const char* name : kPrivateDatabaseVariables) arguments.insert(arguments.end(), {"-u", name});
        arguments.insert(arguments.end(), {VNT_ADMIN_PATH, "masthead", "--port", std::to_string(port), "--output",
                                           Path("ActionSite.apxm")});
        for (const std::string& entry : operators) arguments.insert(arguments.end(), {"--operator", entry});
        ASSERT_EQ(VNTAdmin(Join(arguments, SiteKey()), "", false), 0) << output_;
    }
    void MakeOperatorCertificate(const std::string& name, const std::string& database, int serial, bool administrator) {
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

    // A new deployment in the test's database, its first administrator
    // made, its action site published by the root server in the test;
    // quiet unless told otherwise.
    void Install(bool quiet = true) {
        MakeMasthead(server_.Port());
        server_.Publish(Path("ActionSite.apxm"), pki_.Root().certificate.Get());
        WriteSecret(Path("admin-password"), "admin secret\n");
        ASSERT_EQ(VNTAdmin(Join(Join({"install", "--masthead", Path("ActionSite.apxm"), "--first-administrator", admin_,
                                      "--first-administrator-email", "ann@example.org",
                                      "--first-administrator-password-file", Path("admin-password"),
                                      "--first-administrator-keys", Path("admin-keys"), quiet ? "--quiet" : "--yes"},
                                     SiteKey()),
                                Database())),
                  0)
            << output_;
    }
    void CreateJane() {
        ASSERT_EQ(VNTAdmin(Join(Join({"create-user", jane_, "--email", "jane@example.org", "--user-password-file",
                                      Path("new-password"), "--keys-output", Path("jane-keys"), "--custom-content"},
                                     Key()),
                                Database())),
                  0)
            << output_;
    }
    MastheadItem DatabaseMasthead() {
        WriteText(Path("current.apxm"), GetAdminField(*connection_, "Masthead"));
        ActionSiteMastheadItem masthead;
        masthead.Load(FileLocation(Path("current.apxm")));
        return masthead;
    }

    // First, so that the command runs in the root server's installation.
    deployment_test::PublishingRootServer server_;
    CommandLinePKI pki_;
    CommandLinePKI::Identity site_;
    TestOperatorNames names_;
    std::string admin_;
    std::string jane_;
    std::string output_;
};

}  // namespace vntadmin_test
