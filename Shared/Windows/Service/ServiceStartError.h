#pragma once
// A service that cannot start: a setting it needs is missing, a port it must
// listen on cannot be bound. The text says what is missing in words the
// administrator acts on; the service host logs it as it is (the "critical"
// log, the service's own log where it has one, the system log and, in the
// console, standard error) and ends the process with status 1. It is no
// crash: no crash report is written for it.

#include "Sharewell/Base/Exceptions.h"

class ServiceStartError : public NonDumpableExceptionPL {
public:
    using NonDumpableExceptionPL::NonDumpableExceptionPL;
};

// Where the administrator of a service that cannot start for a missing
// setting reads how the settings are made: the setup command of the install
// guide, or the guide's same step by hand.
inline constexpr char kSettingsMadeByInstallGuide[] =
    "VNTAdmin setup writes these settings (the install guide, Packaging/INSTALL.md, step 3); by hand, the guide's "
    "\"What setup does, by hand\", step 3.";
