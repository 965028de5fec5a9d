#include "Sharewell/DeploymentCertificates/DeploymentCertificateFiles.h"

#include <sys/stat.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/Signing/KeysAndBIOs.h"
#include "Sharewell/Signing/SigningErrors.h"

namespace {

constexpr mode_t kSecretMode = 0600;
constexpr mode_t kCertificateMode = 0644;

std::string KeyPEM(EVP_PKEY* key, const std::string& password) {
    const AutoBIO bio = NewEmptyMemBIO();
    if (password.empty()) {
        WritePrivateKey(bio.Get(), key, nullptr, ConstData(""));
    } else {
        WritePrivateKey(bio.Get(), key, GetPrivateKeyFileCipher(), ConstData(password));
    }
    return ReadMemBIO(bio.Get());
}

bool Exists(const FileLocation& location) {
    struct stat status {};
    return ::lstat(location.GetSystemPath().c_str(), &status) == 0;
}

// The names of the files, in the order they are written.
const std::vector<std::string>& DeploymentFileNames() {
    static const std::vector<std::string> names = {"site-password", "root.key", "root.pem", "authority.key",
                                                   "authority.pem", "site.key", "site.pem", "site-chain.pem"};
    return names;
}

}  // namespace

std::string NewPasswordFileText() {
    OpenSSLInitializer::Instance();
    unsigned char bytes[16];
    RequireToolSuccess<CreatePrivateKeyFailed>(RAND_bytes(bytes, sizeof bytes));
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    OPENSSL_cleanse(bytes, sizeof bytes);
    return text + "\n";
}

std::vector<std::string> WriteDeploymentCertificates(const FileLocation& folder, const DeploymentChain& chain,
                                                     bool replace) {
    const std::string directory = folder.GetSystemPath();
    ::mkdir(directory.c_str(), 0700);
    EnsureDirectoryExists(folder);
    const auto path = [&](const std::string& name) { return FileLocation(directory + "/" + name); };
    if (!replace) {
        for (const std::string& name : DeploymentFileNames()) {
            if (Exists(path(name))) {
                throw DeploymentFileExists(path(name).str() +
                                           " exists; nothing was written (--replace writes new certificates and "
                                           "keys over the old ones)");
            }
        }
    }
    const std::string password = NewPasswordFileText();
    const std::string passwordLine = password.substr(0, password.size() - 1);
    const std::string site = EncodeX509PEM(chain.site.Get());
    const std::string authority = EncodeX509PEM(chain.authority.Get());
    const struct {
        const char* name;
        std::string content;
        mode_t mode;
    } files[] = {
        {"site-password", password, kSecretMode},
        {"root.key", KeyPEM(chain.rootKey.Get(), ""), kSecretMode},
        {"root.pem", EncodeX509PEM(chain.root.Get()), kCertificateMode},
        {"authority.key", KeyPEM(chain.authorityKey.Get(), ""), kSecretMode},
        {"authority.pem", authority, kCertificateMode},
        {"site.key", KeyPEM(chain.siteKey.Get(), passwordLine), kSecretMode},
        {"site.pem", site, kCertificateMode},
        {"site-chain.pem", site + authority, kCertificateMode},
    };
    std::vector<std::string> written;
    for (const auto& file : files) {
        ReplaceFileContents(path(file.name), ConstData(file.content), file.mode);
        written.push_back(path(file.name).str());
    }
    return written;
}
