#include "Windows/Certificates/PrivateKeyFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <openssl/err.h>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Signing/KeysAndBIOs.h"
#include "Sharewell/Signing/SigningErrors.h"
#include "Windows/Certificates/CertificatesTestSupport.h"

namespace {

using certificates_test::ReadText;

mode_t ModeOf(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

class PrivateKeyFilesTest : public ::testing::Test {
protected:
    CommandLinePKI pki_;
};

TEST_F(PrivateKeyFilesTest, WrittenWithAES256AndReadOnlyWithItsPassword) {
    const AutoEVPKey key = CreatePrivateKey(2048);
    const std::string path = pki_.Path("operator.key");
    WritePrivateKeyFile(key.Get(), FileLocation(path), ConstData("correct horse"));
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ReadText(path).rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----", 0), 0u);
    std::string output;
    ASSERT_EQ(RunProgram({"openssl", "asn1parse", "-in", path}, output), 0) << output;
    EXPECT_NE(output.find("aes-256-cbc"), std::string::npos) << output;
    EXPECT_EQ(RunProgram({"openssl", "pkey", "-in", path, "-passin", "pass:correct horse", "-noout"}, output), 0);

    EXPECT_EQ(EVP_PKEY_eq(ReadPrivateKeyFile(FileLocation(path), ConstData("correct horse")).Get(), key.Get()), 1);
    EXPECT_THROW(ReadPrivateKeyFile(FileLocation(path), ConstData("wrong")), ReadPrivateKeyFailed);
    EXPECT_TRUE(CheckPrivateKeyPassword(FileLocation(path), ConstData("correct horse")));
    EXPECT_FALSE(CheckPrivateKeyPassword(FileLocation(path), ConstData("wrong")));
    EXPECT_FALSE(CheckPrivateKeyPassword(FileLocation(pki_.Path("missing.key")), ConstData("x")));
    EXPECT_THROW(ReadPrivateKeyFile(FileLocation(pki_.Path("missing.key")), ConstData("x")), BIO_read_filenameFailed);
    EXPECT_THROW(WritePrivateKeyFile(key.Get(), FileLocation(path), ConstData("")), EmptyPrivateKeyPassword);
    EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(PrivateKeyFilesTest, ChangingThePasswordReplacesEvenAReadOnlyFile) {
    const AutoEVPKey key = CreatePrivateKey(2048);
    const std::string path = pki_.Path("site.key");
    WritePrivateKeyFile(key.Get(), FileLocation(path), ConstData("old"));
    ::chmod(path.c_str(), 0400);
    EXPECT_THROW(ChangePrivateKeyFilePassword(FileLocation(path), ConstData("wrong"), ConstData("new")),
                 ReadPrivateKeyFailed);
    EXPECT_TRUE(CheckPrivateKeyPassword(FileLocation(path), ConstData("old"))) << "untouched after a failure";
    ChangePrivateKeyFilePassword(FileLocation(path), ConstData("old"), ConstData("new"));
    EXPECT_FALSE(CheckPrivateKeyPassword(FileLocation(path), ConstData("old")));
    EXPECT_TRUE(CheckPrivateKeyPassword(FileLocation(path), ConstData("new")));
    EXPECT_EQ(ModeOf(path), 0600u);
}

TEST_F(PrivateKeyFilesTest, OlderTripleDESFilesAreRead) {
    const std::string path = pki_.Path("old.key");
    std::string output;
    ASSERT_EQ(RunProgram({"openssl", "pkcs8", "-topk8", "-v2", "des3", "-in", pki_.Site().keyPath, "-passout",
                          "pass:secret", "-out", path},
                         output),
              0)
        << output;
    EXPECT_TRUE(CheckPrivateKeyPassword(FileLocation(path), ConstData("secret")));
    EXPECT_FALSE(CheckPrivateKeyPassword(FileLocation(path), ConstData("Secret")));
}

}  // namespace
