#pragma once
// The parts of MirrorStatusReport that only its own file and its tests use; not for
// other production code.

#include "RootServer/MirrorRequest/MirrorStatusReport.h"

std::string DownloadMirrorStatusReportText(const std::vector<ActionDownloadStatus>& statuses);
