#pragma once
// The parts of DownloadTreeAccess that only its own file and its tests use; not for
// other production code.

#include "RootServer/MirrorRequest/DownloadTreeAccess.h"

// A path below the download tree ("/" or "\" separated, letter case of the
// names as the relay reads them: ignored).
DownloadTreeFile ClassifyDownloadTreeFile(const std::string& relativePath);
