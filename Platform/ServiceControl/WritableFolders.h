#pragma once
// The folders below the installation root that the services write, which
// the package makes the service account's: the top ones of
// VNT_WRITABLE_FOLDERS (Packaging/WritableFolders.cmake), written into
// WritableFolders.cpp when the build is configured. Everything else of the
// root is root's, programs and pages.

#include <span>

std::span<const char* const> WritableTopFolders();
