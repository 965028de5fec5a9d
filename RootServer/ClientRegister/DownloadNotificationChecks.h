#pragma once
// Whether a DownloadAvailable notification may go out, by the files of the
// download store: the action directory (DownloadContentLocation joined with
// the action id) and the gather service's inbox. "dl_", "rdl_" and "dr_"
// below are each followed by the action id in decimal.

#include <cstdint>

// False for id 0; true when the action directory holds "dl_<id>" and a file
// "0" of exactly one byte (the download finished).
bool IsDownloadComplete(std::uint32_t actionID);

// False for id 0. Without "dl_<id>" in the action directory: false when it
// holds "failed", else true. Otherwise: false when the inbox holds
// "dl_<id>"; true, after deleting the action directory's "retry", when it
// holds "rdl_<id>"; false when it holds "dr_<id>"; else the action
// directory's "dl_<id>" is copied into the inbox (queued again) and true.
bool RequeueDownloadRequest(std::uint32_t actionID);
