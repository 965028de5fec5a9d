#pragma once
// The ports VNTAdmin setup's options give the services (--root-port,
// --reports-port, --gather-port): an option given applies over the package's
// defaults or an earlier run's value (SetUpSettings writes it), or the run
// refuses it whole before anything is written.

#include "AdminTool/VNTAdmin/SetupValues.h"

// UsageError when --root-port names another port than the deployment was
// made with: the port its masthead names (the address agents reach the root
// server at, signed) or the one of the action site's configuration in the
// propagation server's folder. Reads only.
void CheckPortOptions(const SetupValues& setup);
