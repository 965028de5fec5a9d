#pragma once
// The parts of GatherPlugIns that only its own file and its tests use; not for
// other production code.

#include "RootServer/Server/GatherPlugIns.h"

// A 200 reply whose extra header block and body are both the text made of one
// "name: value\r\n" line per pair, in order.
bool WriteHeaderPairsResponse(ClientWriter& writer, const std::vector<std::pair<std::string, std::string>>& pairs);
