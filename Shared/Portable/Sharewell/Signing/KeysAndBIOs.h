#pragma once
// Private keys, memory BIOs and the PEM forms the administration tool reads
// and writes.

#include <string>

#include <openssl/bio.h>
#include <openssl/evp.h>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"

// A read-only memory BIO over the caller's bytes, which must outlive it.
AutoBIO NewMemBIO(ConstData bytes);
// An empty memory BIO to write into.
AutoBIO NewEmptyMemBIO();
// The bytes of a memory BIO; ReadMemBIOFailed when it holds none.
std::string ReadMemBIO(BIO* bio);
// Everything a BIO gives until its end, read in 64 KB pieces; a read that
// fails before the end raises BIOReadFailed. An empty BIO gives "".
std::string ReadBIOToText(BIO* bio);

// An RSA key of the size in bits, public exponent 65537
// (CreatePrivateKeyFailed).
AutoEVPKey CreatePrivateKey(int bits);
// An EC key on the curve P-256 (CreatePrivateKeyFailed).
AutoEVPKey CreateECPrivateKey();

// The cipher private-key files are written with: AES-256 in CBC mode.
const EVP_CIPHER* GetPrivateKeyFileCipher();

// A private key in any PEM form OpenSSL reads, encrypted ones decrypted with
// the password (ReadPrivateKeyFailed, also for a wrong password or one longer
// than OpenSSL's buffer).
AutoEVPKey ReadPrivateKey(BIO* bio, ConstData password);
// An encrypted PKCS#8 PEM block of the key (WritePrivateKeyFailed); with a
// null cipher the block is not encrypted and the password is not used.
void WritePrivateKey(BIO* bio, EVP_PKEY* key, const EVP_CIPHER* cipher, ConstData password);
