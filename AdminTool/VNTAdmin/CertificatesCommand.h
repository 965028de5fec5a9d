#pragma once
// VNTAdmin certificates: the deployment's root, authority and site
// certificate with their keys, made into a folder (Sharewell/
// DeploymentCertificates/README.md has the rules they follow).

#include <ostream>

#include "Sharewell/CommandLine/CommandLine.h"

// --host NAME --output FOLDER [--organization NAME] [--email ADDRESS]
// [--days N] [--replace]; prints the files written. A host name that is
// none is a usage error; files that exist stop the run (exit status 1)
// unless --replace. With --content-site (and --organization, --email, no
// --host) the same chain for a content site's publisher, whose site
// certificate names no server.
int RunCertificatesCommand(const CommandLine& line, std::ostream& out);
