#pragma once
// The vntadmin command: the administration tool's signing and propagation
// without a window, for a new deployment, for scripts and for tests.
//
//   vntadmin masthead --site-certificate FILE --site-key FILE --key-password-file FILE
//                     --operator SERIAL:DBNAME:ROLE:NAME ... [--port N] --output FILE
//       writes the signed masthead of the action site; ROLE is "master" or
//       "operator"; the certificate file holds the site certificate, then
//       the certificates that issued it
//   vntadmin operator-certificate --site-certificate FILE --site-key FILE --key-password-file FILE
//                     --name NAME --database-name NAME --serial N [--administrator]
//                     --new-key-password-file FILE --key-output FILE --certificate-output FILE
//       makes an operator's key (encrypted key file) and certificate
//   vntadmin sign --certificate FILE --key FILE --key-password-file FILE --input FILE --output FILE
//       signs a file's text, with CR LF line ends, as S/MIME (the
//       certificates after the first in the file go along)
//   vntadmin revoke --certificate FILE --issuer-certificate FILE --issuer-key FILE
//                     --key-password-file FILE --revocation-store FILE
//       adds the certificate to its issuer's revocation list in the store file
//       (saved at once)
//   vntadmin deploy DATABASE-OPTIONS --masthead FILE --site-certificate FILE --site-key FILE
//                     --key-password-file FILE --server-url URL
//       stores a new deployment in the database: its site certificate, the
//       action site, its masthead and this server's URL
//   vntadmin propagate DATABASE-OPTIONS --site-key FILE --key-password-file FILE --operator DBNAME
//                     [--revocation-store FILE] [--custom-site NAME ...]
//       exports the operator's site (the master action site for an
//       administrator) and each custom site named, with the revocation
//       lists of the store file, and propagates them to the root server
//   vntadmin operator-site DATABASE-OPTIONS --operator DBNAME --certificate FILE
//                     --site-key FILE --key-password-file FILE [--revocation-store FILE]
//       records an operator's certificate (made by operator-certificate) for
//       the operator's own site and propagates the site
//   vntadmin custom-site DATABASE-OPTIONS --name NAME --operator DBNAME --certificate FILE
//                     [--description TEXT] [--readable-by-all] --site-key FILE
//                     --key-password-file FILE --certificate-output FILE
//       makes a custom site owned by the operator and writes the owner's
//       role certificate
//   vntadmin custom-site-writer DATABASE-OPTIONS --name NAME --operator DBNAME --certificate FILE
//                     [--owner] --site-key FILE --key-password-file FILE --certificate-output FILE
//       gives an operator the user role (the owner role with --owner) in a
//       custom site and writes the role certificate
//
// A key password is the first line of its file. DATABASE-OPTIONS are those
// of Database/Interface/DatabaseOptions.h. Exit status: 0 done, 1 a failure
// (its message on the error stream), 2 a usage error.

#include <ostream>
#include <string>
#include <vector>

int RunVNTAdmin(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
