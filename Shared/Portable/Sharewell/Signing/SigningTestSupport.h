#pragma once
// Test support for the signing tests: keys and certificates of the test PKI
// made with the openssl command line, read back for the API, and the
// command-line checks of what was signed.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Signing/KeysAndBIOs.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"

namespace signing_test {

inline std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The private key of an identity of the test PKI (unencrypted PEM).
inline AutoEVPKey KeyOf(const CommandLinePKI::Identity& identity) {
    const std::string pem = ReadText(identity.keyPath);
    AutoBIO bio = NewMemBIO(ConstData(pem));
    return ReadPrivateKey(bio.Get(), ConstData(""));
}

// `openssl <command> -verify` of a signed document against the PKI's root,
// with the signer's chain from the document; the exit status, and the
// content it wrote (or its messages when it failed).
inline int OpenSSLVerify(const CommandLinePKI& pki, const std::string& command, const std::string& document,
                         std::string& content, const std::vector<std::string>& extra = {}) {
    const std::string in = pki.Path("verify-in.txt");
    const std::string out = pki.Path("verify-out.txt");
    WriteText(in, document);
    std::remove(out.c_str());
    std::vector<std::string> arguments = {
        "openssl", command, "-verify", "-in", in, "-CAfile", pki.Root().certificatePath, "-out", out};
    if (command == "cms") arguments.insert(arguments.begin() + 3, "-inform");
    if (command == "cms") arguments.insert(arguments.begin() + 4, "SMIME");
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::string output;
    const int status = RunProgram(arguments, output);
    // On a failure, what openssl said, for the test's message.
    content = status == 0 ? ReadText(out) : output;
    return status;
}

}  // namespace signing_test
