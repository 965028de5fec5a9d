#pragma once
// The root server's file utilities in one include.

#include "RootServer/Files/DirectoryTrees.h"
#include "RootServer/Files/FileNames.h"
#include "RootServer/Files/FileTimeRules.h"
#include "RootServer/Files/TemporaryNames.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
