#pragma once
// The parts of AssetReports that only its own file and its tests use; not for
// other production code.

#include "WebReports/Pages/AssetReports/AssetReports.h"

const AssetTable& AssetColumns();
