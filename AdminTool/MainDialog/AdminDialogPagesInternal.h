#pragma once
// The parts of AdminDialogPages that only its own file and its tests use; not for
// other production code.

#include "AdminTool/MainDialog/AdminDialogPages.h"

void ClearRegisteredAdminDialogPages();
