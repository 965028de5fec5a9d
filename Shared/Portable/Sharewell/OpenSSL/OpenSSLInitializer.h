#pragma once
// One-time set-up of OpenSSL for the process.

// Built on first use: loads OpenSSL's error texts, digests and ciphers and
// creates the private certificate objects (PrivateObjects.h). OpenSSL 3
// guards its own tables, so no locking callbacks are installed, and it
// releases them itself at exit, after every holder built later is gone.
// Every entry point that calls OpenSSL calls Instance first.
class OpenSSLInitializer {
public:
    static OpenSSLInitializer& Instance();

    OpenSSLInitializer(const OpenSSLInitializer&) = delete;
    OpenSSLInitializer& operator=(const OpenSSLInitializer&) = delete;

private:
    OpenSSLInitializer();
};
