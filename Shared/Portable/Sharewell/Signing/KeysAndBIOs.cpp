#include "Sharewell/Signing/KeysAndBIOs.h"

#include <cstring>
#include <vector>

#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/Signing/SigningErrors.h"

namespace {

// Copies the password into OpenSSL's buffer; 0 (no password) when it does
// not fit.
int PrivateKeyPasswordCallback(char* buffer, int size, int, void* context) {
    const ConstData& password = *static_cast<const ConstData*>(context);
    if (size < 0 || password.size() > static_cast<std::size_t>(size)) return 0;
    std::memcpy(buffer, password.begin, password.size());
    return static_cast<int>(password.size());
}

}  // namespace

AutoBIO NewMemBIO(ConstData bytes) {
    OpenSSLInitializer::Instance();
    return AutoBIO(RequireToolPointer<NewBIOFailed>(BIO_new_mem_buf(bytes.begin, static_cast<int>(bytes.size()))));
}

AutoBIO NewEmptyMemBIO() {
    OpenSSLInitializer::Instance();
    return AutoBIO(RequireToolPointer<NewBIOFailed>(BIO_new(BIO_s_mem())));
}

std::string ReadMemBIO(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    if (length <= 0 || data == nullptr) throw ReadMemBIOFailed();
    return std::string(data, static_cast<std::size_t>(length));
}

std::string ReadBIOToText(BIO* bio) {
    std::string text;
    std::vector<char> buffer(64 * 1024);
    while (true) {
        const int count = BIO_read(bio, buffer.data(), static_cast<int>(buffer.size()));
        if (count > 0) {
            text.append(buffer.data(), static_cast<std::size_t>(count));
            continue;
        }
        if (BIO_eof(bio) || !BIO_should_retry(bio)) {
            if (count < 0 && !BIO_eof(bio)) throw BIOReadFailed();
            ClearOpenSSLErrors();
            return text;
        }
    }
}

AutoEVPKey CreatePrivateKey(int bits) {
    OpenSSLInitializer::Instance();
    if (bits < 512) throw CreatePrivateKeyFailed();
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
    if (context == nullptr) throw CreatePrivateKeyFailed();
    EVP_PKEY* key = nullptr;
    const bool made = EVP_PKEY_keygen_init(context) > 0 && EVP_PKEY_CTX_set_rsa_keygen_bits(context, bits) > 0 &&
                      EVP_PKEY_keygen(context, &key) > 0;
    EVP_PKEY_CTX_free(context);
    if (!made) {
        EVP_PKEY_free(key);
        throw CreatePrivateKeyFailed();
    }
    return AutoEVPKey(key);
}

AutoEVPKey CreateECPrivateKey() {
    OpenSSLInitializer::Instance();
    return AutoEVPKey(RequireToolPointer<CreatePrivateKeyFailed>(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")));
}

const EVP_CIPHER* GetPrivateKeyFileCipher() {
    OpenSSLInitializer::Instance();
    return EVP_aes_256_cbc();
}

AutoEVPKey ReadPrivateKey(BIO* bio, ConstData password) {
    OpenSSLInitializer::Instance();
    return AutoEVPKey(RequireToolPointer<ReadPrivateKeyFailed>(
        PEM_read_bio_PrivateKey(bio, nullptr, PrivateKeyPasswordCallback, &password)));
}

void WritePrivateKey(BIO* bio, EVP_PKEY* key, const EVP_CIPHER* cipher, ConstData password) {
    OpenSSLInitializer::Instance();
    std::string copy = password.ToString();
    const int result =
        PEM_write_bio_PKCS8PrivateKey(bio, key, cipher, copy.data(), static_cast<int>(copy.size()), nullptr, nullptr);
    OPENSSL_cleanse(copy.data(), copy.size());
    if (result != 1) throw WritePrivateKeyFailed();
}
