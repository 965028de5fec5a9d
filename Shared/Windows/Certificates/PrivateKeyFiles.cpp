/*
 * Reads, writes, checks and re-encrypts password-protected private-key files. Changing a password
 * is simply a read with the old one followed by a write with the new one.
 */
#include "Windows/Certificates/PrivateKeyFiles.h"

#include <openssl/err.h>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "Sharewell/Signing/KeysAndBIOs.h"
#include "Sharewell/Signing/SigningErrors.h"

AutoEVPKey ReadPrivateKeyFile(const FileLocation& location, ConstData password) {
    OpenSSLInitializer::Instance();
    AutoBIO file(BIO_new_file(location.GetSystemPath().c_str(), "rb"));
    if (!file) throw BIO_read_filenameFailed();
    return ReadPrivateKey(file.Get(), password);
}

void WritePrivateKeyFile(EVP_PKEY* key, const FileLocation& location, ConstData password) {
    if (password.empty()) throw EmptyPrivateKeyPassword();
    // The whole PEM is built in memory first, so a failed encryption never touches the existing
    // file.
    AutoBIO memory = NewEmptyMemBIO();
    WritePrivateKey(memory.Get(), key, GetPrivateKeyFileCipher(), password);
    std::string pem = ReadMemBIO(memory.Get());
    ReplaceFileContents(location, ConstData(pem), 0600);
    // Wipes the PEM text from memory; unlike a plain memset, OPENSSL_cleanse is not optimised
    // away.
    OPENSSL_cleanse(pem.data(), pem.size());
}

bool CheckPrivateKeyPassword(const FileLocation& location, ConstData password) {
    try {
        return static_cast<bool>(ReadPrivateKeyFile(location, password));
    } catch (...) {
        // A missing file and a wrong password look the same to the caller, and neither leaves
        // errors on the queue.
        ERR_clear_error();
        return false;
    }
}

void ChangePrivateKeyFilePassword(const FileLocation& location, ConstData oldPassword, ConstData newPassword) {
    // Throws before anything is written if the old password does not open the file.
    const AutoEVPKey key = ReadPrivateKeyFile(location, oldPassword);
    WritePrivateKeyFile(key.Get(), location, newPassword);
}
