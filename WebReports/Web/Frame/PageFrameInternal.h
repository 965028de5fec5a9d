#pragma once
// The parts of PageFrame that only its own file and its tests use; not for
// other production code.

#include "WebReports/Web/Frame/PageFrame.h"

void WriteNavigation(WebReportsHTML& writer, bool isAdministrator, bool isReadOnly);
