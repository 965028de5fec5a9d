#pragma once
// Validation of dashboard (wizard) files against their schema before they are
// used. External entities are never resolved and no DTD is fetched: a file
// from a site cannot make the server read other files or reach the network.

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Files/FileLocation.h"
