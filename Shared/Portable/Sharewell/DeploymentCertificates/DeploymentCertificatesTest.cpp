// The chain's files checked with the openssl command line: the chain
// verifies, each certificate carries the fields and extensions of README.md,
// keys are 0600 and only the site key is encrypted; files that exist are
// kept unless replacing is asked for, and host names that are no host are
// refused.

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sharewell/DeploymentCertificates/DeploymentCertificateFiles.h"
#include "Sharewell/DeploymentCertificates/DeploymentCertificates.h"
#include "Sharewell/TestSupport/ProgramRun.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

const std::vector<std::string> kFileNames = {"site-password", "root.key", "root.pem", "authority.key",
                                             "authority.pem", "site.key", "site.pem", "site-chain.pem"};

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

test_support::ProgramRun OpenSSL(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "/usr/bin/openssl");
    return test_support::RunProgram(arguments);
}

// `openssl x509 -text` of a certificate file, without the key and signature
// bytes.
std::string CertificateText(const std::string& path) {
    const test_support::ProgramRun run = OpenSSL({"x509", "-in", path, "-noout", "-text", "-certopt", "no_sigdump"});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

// The text from the extensions' heading on, each line trimmed, the key
// identifiers' hexadecimal lines left out.
std::vector<std::string> ExtensionLines(const std::string& text) {
    std::vector<std::string> lines;
    bool in = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        line.erase(0, line.find_first_not_of(' '));
        line.erase(line.find_last_not_of(' ') + 1);
        if (line == "X509v3 extensions:") {
            in = true;
            continue;
        }
        if (!in || line.empty() || line.find_first_not_of("0123456789ABCDEF:") == std::string::npos) continue;
        lines.push_back(line);
    }
    return lines;
}

class DeploymentCertificatesTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_.Path() + "/pki/" + name; }
    std::vector<std::string> Write(bool replace = false) {
        return WriteDeploymentCertificates(
            folder_.Path() + "/pki",
            MakeDeploymentChain(ServerDeploymentNames("server.example.org", "Example", "admin@example.org"), 30),
            replace);
    }

    test_support::TemporaryFolder folder_{"vnt-deployment-certificates"};
};

TEST_F(DeploymentCertificatesTest, ChainVerifiesWithTheFieldsOfTheRecipe) {
    const std::vector<std::string> written = Write();
    ASSERT_EQ(written.size(), kFileNames.size());
    EXPECT_EQ(ModeOf(folder_.Path() + "/pki"), 0700u);

    const test_support::ProgramRun verified =
        OpenSSL({"verify", "-CAfile", Path("root.pem"), "-untrusted", Path("authority.pem"), Path("site.pem")});
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
    EXPECT_EQ(verified.out, Path("site.pem") + ": OK\n");
    EXPECT_EQ(ReadText(Path("site-chain.pem")), ReadText(Path("site.pem")) + ReadText(Path("authority.pem")));

    const struct {
        const char* name;
        const char* subject;
        const char* issuer;
        const char* serial;  // nullptr: random
        std::vector<std::string> extensions;
    } cases[] = {
        {"root.pem",
         "CN = Example Root",
         "CN = Example Root",
         nullptr,
         {"X509v3 Subject Key Identifier:", "X509v3 Authority Key Identifier:", "X509v3 Basic Constraints: critical",
          "CA:TRUE", "X509v3 Key Usage: critical", "Certificate Sign, CRL Sign"}},
        {"authority.pem",
         "CN = Example Authority",
         "CN = Example Root",
         "Serial Number: 2 (0x2)",
         {"X509v3 Basic Constraints: critical", "CA:TRUE", "X509v3 Key Usage: critical", "Certificate Sign, CRL Sign",
          "X509v3 Subject Key Identifier:", "X509v3 Authority Key Identifier:"}},
        {"site.pem",
         "O = Example, emailAddress = admin@example.org, name = Server:server.example.org, CN = Example Site",
         "CN = Example Authority",
         "Serial Number: 3 (0x3)",
         {"X509v3 Basic Constraints: critical", "CA:TRUE",
          "X509v3 Subject Key Identifier:", "X509v3 Authority Key Identifier:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = CertificateText(Path(c.name));
        EXPECT_NE(text.find("Version: 3 (0x2)"), std::string::npos);
        EXPECT_NE(text.find("Subject: " + std::string(c.subject) + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Issuer: " + std::string(c.issuer) + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Signature Algorithm: ecdsa-with-SHA256"), std::string::npos);
        EXPECT_NE(text.find("NIST CURVE: P-256"), std::string::npos) << text;
        if (c.serial != nullptr) {
            EXPECT_NE(text.find(c.serial), std::string::npos) << text;
        }
        EXPECT_EQ(ExtensionLines(text), c.extensions) << text;
        EXPECT_EQ(ModeOf(Path(c.name)), 0644u);
    }
    // Thirty days from now, as asked.
    EXPECT_EQ(OpenSSL({"x509", "-in", Path("site.pem"), "-noout", "-checkend", "2505600"}).status, 0);
    EXPECT_NE(OpenSSL({"x509", "-in", Path("site.pem"), "-noout", "-checkend", "2678400"}).status, 0);

    // Each authority key identifier is its issuer's subject key identifier.
    const auto keyIDs = [&](const char* name) {
        return OpenSSL({"x509", "-in", Path(name), "-noout", "-ext", "subjectKeyIdentifier,authorityKeyIdentifier"})
            .out;
    };
    const auto lineAfter = [](const std::string& text, const std::string& heading) {
        const std::size_t at = text.find(heading);
        if (at == std::string::npos) return std::string();
        const std::size_t start = text.find_first_not_of(" \n", text.find('\n', at));
        return text.substr(start, text.find('\n', start) - start);
    };
    const std::string root = keyIDs("root.pem");
    const std::string authority = keyIDs("authority.pem");
    const std::string site = keyIDs("site.pem");
    EXPECT_EQ(lineAfter(root, "Authority Key"), lineAfter(root, "Subject Key"));
    EXPECT_EQ(lineAfter(authority, "Authority Key"), lineAfter(root, "Subject Key"));
    EXPECT_EQ(lineAfter(site, "Authority Key"), lineAfter(authority, "Subject Key"));

    // Keys: 0600; the site key opens only with the password file.
    for (const char* name : {"root.key", "authority.key", "site.key", "site-password"}) {
        EXPECT_EQ(ModeOf(Path(name)), 0600u) << name;
    }
    EXPECT_EQ(ReadText(Path("root.key")).rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
    EXPECT_EQ(ReadText(Path("site.key")).rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----", 0), 0u);
    const std::string password = ReadText(Path("site-password"));
    EXPECT_EQ(password.size(), 33u);
    EXPECT_EQ(password.find_first_not_of("0123456789abcdef"), 32u);
    EXPECT_NE(OpenSSL({"pkey", "-in", Path("site.key"), "-passin", "pass:wrong", "-noout"}).status, 0);
    const test_support::ProgramRun opened =
        OpenSSL({"pkey", "-in", Path("site.key"), "-passin", "file:" + Path("site-password"), "-pubout"});
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(opened.out, OpenSSL({"x509", "-in", Path("site.pem"), "-noout", "-pubkey"}).out);
}

TEST_F(DeploymentCertificatesTest, ExistingFilesAreKeptUnlessReplacing) {
    Write();
    const std::string key = ReadText(Path("site.key"));
    const std::string root = ReadText(Path("root.pem"));
    EXPECT_THROW(Write(), DeploymentFileExists);
    EXPECT_EQ(ReadText(Path("site.key")), key);
    EXPECT_EQ(ReadText(Path("root.pem")), root);

    // One file left is enough to refuse, and nothing is written.
    for (const std::string& name : kFileNames) {
        if (name != "authority.key") std::remove(Path(name).c_str());
    }
    EXPECT_THROW(Write(), DeploymentFileExists);
    EXPECT_FALSE(std::ifstream(Path("site.key")).good());

    Write(true);
    EXPECT_NE(ReadText(Path("site.key")), key);
    EXPECT_NE(ReadText(Path("root.pem")), root);
}

TEST(DeploymentHostNames, OnlyHostNamesAreTaken) {
    const struct {
        const char* host;
        bool taken;
    } cases[] = {
        {"server.example.org", true},
        {"localhost", true},
        {"127.0.0.1", true},
        {"a-b.c1", true},
        {"", false},
        {"server:52311", false},
        {"http://server", false},
        {"-server", false},
        {"server-", false},
        {"a..b", false},
        {"server/", false},
        {"1.2.3", false},
        {"256.1.1.1", false},
        {"server example", false},
        {"name=CN", false},
        {"a.b.", false},
        {"caf\xc3\xa9.example", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        if (c.taken) {
            EXPECT_EQ(ServerDeploymentNames(c.host, "Example", "a@b").siteNameAttributes,
                      std::vector<std::string>{"Server:" + std::string(c.host)});
        } else {
            EXPECT_THROW(ServerDeploymentNames(c.host, "Example", "a@b"), InvalidServerHostName);
        }
    }
    EXPECT_THROW(ServerDeploymentNames(std::string(64, 'a') + ".example", "Example", "a@b"), InvalidServerHostName);
    EXPECT_NO_THROW(ServerDeploymentNames(std::string(63, 'a') + ".example", "Example", "a@b"));
}

}  // namespace
