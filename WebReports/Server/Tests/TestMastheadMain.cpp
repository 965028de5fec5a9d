// vnttestmasthead: a signed action-site masthead for the end-to-end tests'
// generated deployments, made with the openssl command line by the tests'
// PKI, and the root certificate that anchors it.
//
//   vnttestmasthead MASTHEAD-FILE ANCHOR-FILE [GATHER-URL]
//
// The masthead goes into the enterprise database's "Masthead" field; the
// anchor belongs in <installation root>/etc/trust-anchors/actionsite/. With
// the gather URL of another site, the masthead is that site's (its row of
// SITENAMEMAP carries it) and its anchor belongs in
// <installation root>/etc/trust-anchors/enterprise/.

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "Sharewell/TestSupport/CommandLinePKI.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: vnttestmasthead MASTHEAD-FILE ANCHOR-FILE [GATHER-URL]\n";
        return 2;
    }
    try {
        const std::string gatherURL = argc == 4 ? argv[3] : "http://root.example:52311/cgi-bin/vngather.exe/actionsite";
        CommandLinePKI pki("Deployment", gatherURL);
        std::ofstream masthead(argv[1], std::ios::binary | std::ios::trunc);
        masthead << pki.MakeMastheadText(gatherURL, {});
        if (!masthead.flush()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
        std::filesystem::copy_file(pki.Root().certificatePath, argv[2],
                                   std::filesystem::copy_options::overwrite_existing);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "vnttestmasthead: " << error.what() << '\n';
        return 1;
    }
}
