#pragma once
// Password-protected private-key files: one PEM block of an encrypted
// PKCS#8 private key, written with AES-256 (CBC, the key derived with
// PBKDF2), readable by the owner only. Reading accepts every private-key PEM
// form OpenSSL reads, older files encrypted with DES-EDE3-CBC included.

#include <openssl/evp.h>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

class FileLocation;

// An empty password would leave the key as good as in the clear.
VNT_DECLARE_EXCEPTION(EmptyPrivateKeyPassword, DebuggableException);

// BIO_read_filenameFailed when the file cannot be opened; ReadPrivateKeyFailed
// when it holds no key the password opens.
AutoEVPKey ReadPrivateKeyFile(const FileLocation& location, ConstData password);
// Writes the key encrypted under the password, replacing the file only when
// the new one is whole (mode 0600). EmptyPrivateKeyPassword for an empty
// password; WritePrivateKeyFailed, file errors otherwise.
void WritePrivateKeyFile(EVP_PKEY* key, const FileLocation& location, ConstData password);
// Whether the file can be read with the password (every failure is false).
bool CheckPrivateKeyPassword(const FileLocation& location, ConstData password);
// Reads the key with the old password (failures leave the file as it is)
// and writes it under the new one in its place; a read-only file is
// replaced all the same.
void ChangePrivateKeyFilePassword(const FileLocation& location, ConstData oldPassword, ConstData newPassword);
