/*
 * Sets up a small certificate authority in a folder of its own, has the openssl command line sign
 * a revocation list with it, and returns the list's DER bytes.
 */
#include "Windows/RevocationStore/RevocationListsForTests.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

std::string MakeRevocationListDER(const std::string& folder, const std::string& issuer) {
    const std::string home = folder + "/" + issuer;
    std::filesystem::create_directories(home);
    std::ofstream(home + "/ca.cnf") << "[ca]\ndefault_ca = CA_default\n[CA_default]\ndatabase = index.txt\n"
                                       "default_md = sha256\ndefault_crl_days = 30\n";
    // The tab-separated columns are status, expiry, revocation time, serial, file name and
    // subject; R marks serial 1A as revoked, which puts it on the list.
    std::ofstream(home + "/index.txt") << "R\t301231235959Z\t250101000000Z\t1A\tunknown\t/CN=Revoked\n";
    const std::string command =
        "cd '" + home +
        "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -subj /CN=" + issuer +
        " -days 10 >/dev/null 2>&1 && openssl ca -gencrl -batch -config ca.cnf -keyfile key.pem " +
        "-cert cert.pem -out crl.pem >/dev/null 2>&1 && openssl crl -in crl.pem -outform DER -out crl.der";
    if (std::system(command.c_str()) != 0) return std::string();
    std::ifstream in(home + "/crl.der", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
