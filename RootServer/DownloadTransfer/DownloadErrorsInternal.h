#pragma once
// The parts of DownloadErrors that only its own file and its tests use; not for
// other production code.

#include "RootServer/DownloadTransfer/DownloadErrors.h"

// Registers, once however often it is called, the capturers that carry each
// of these classes and the file errors from one thread to another as
// themselves (CaughtException.h). Runs at start through a static object of
// this library as well.
void RegisterDownloadExceptionCapturers();
