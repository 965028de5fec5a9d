#pragma once
// VNTAdmin relay: sets up this server as a child relay below a parent root
// server (or a relay) of a deployment, after the package is installed, as
// root: the deployment's root certificate among the trust anchors, its
// masthead where the gathering looks for it, the parent's addresses in the
// three settings that pass registrations, reports and gathers on, the
// relay's own address; it disables the database services (a relay has no
// database), starts the root server and the gather forwarding service, and
// waits until the root server has registered with its parent as a child
// relay, so that the parent's notifications reach the agents behind it.
// Run again, it keeps what is set; README.md (this folder) has the options.

#include <ostream>

#include "Sharewell/CommandLine/CommandLine.h"

int RunRelayCommand(const CommandLine& line, std::ostream& out, std::ostream& err);
