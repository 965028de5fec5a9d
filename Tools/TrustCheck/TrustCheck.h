#pragma once
// vnttrust: verifies a signed file, a masthead or a file list against
// trusted certificates and prints what it trusts and why.
//
//   vnttrust certificate FILE
//   vnttrust signed FILE --trust PATH [--supporting FILE] [--crl FILE]... [--content]
//   vnttrust masthead FILE --anchors FOLDER [--options N] [--crl FILE]...
//   vnttrust filelist FILE --masthead FILE --anchors FOLDER [--options N]
//            [--operator N] [--no-leaf-test] [--site NAME] [--require-site]
//            [--base-version N] [--crl FILE]... [--entries]
//
// --trust names a certificate file or a folder of them (.pem, .crt, .cer);
// --anchors names a folder with one subfolder per masthead kind (consumer,
// enterprise, actionsite, actionsite-evaluation). Exit status: 0 trusted,
// 1 refused, 2 bad arguments or unreadable input.

#include <iosfwd>
#include <string>
#include <vector>

int RunTrustCheck(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
