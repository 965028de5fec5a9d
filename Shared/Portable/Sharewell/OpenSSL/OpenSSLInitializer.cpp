/*
 * Sets OpenSSL up in a function-local static: concurrent first callers wait for it, and if the
 * constructor throws, the next call tries again.
 */
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"

#include <openssl/crypto.h>

#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/PrivateObjects.h"

OpenSSLInitializer& OpenSSLInitializer::Instance() {
    static OpenSSLInitializer instance;
    return instance;
}

OpenSSLInitializer::OpenSSLInitializer() {
    const uint64_t options =
        OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS;
    RequireOpenSSLSuccess<OpenSSLInitializationFailed>(OPENSSL_init_crypto(options, nullptr));
    // Runs while the static is still being built, so it must not call Instance itself.
    RegisterPrivateObjects();
}
