#pragma once
// Writes one line of the process's memory figures to the log "memory", when
// that log is enabled: resident, private and virtual sizes, each with the
// highest value seen so far in this process.

void LogMemoryUsage();
