#pragma once
// The parts of RefreshPages that only its own file and its tests use; not for
// other production code.

#include "WebReports/Pages/RefreshPages/RefreshPages.h"

struct PageContext;

void ServeRefreshStore(PageContext& context);

void ServeRefreshStoreOnly(PageContext& context);
