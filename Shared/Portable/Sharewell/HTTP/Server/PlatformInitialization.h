#pragma once
// Process-wide settings a server needs on this system before it starts work.

// Ignores SIGPIPE (a write to a closed connection then fails with an error
// instead of ending the process) and raises the limit of open descriptors to
// the hard limit, as servers with many connections need. Returns true.
bool InitializePlatform();
