#include <gtest/gtest.h>

#include "Windows/System/FileKind.h"
#include "Windows/System/FileKindInternal.h"

TEST(WindowsSystemFileKind, KindsFromTheExtensionTable) {
    struct Case {
        const char* path;
        int kind;
    };
    const Case cases[] = {
        {"a.pxm", 0},
        {"a.pxg", 1},
        {"Loader\\plugin.pxf", 2},
        {"index.htm", 3},
        {"index.html", 3},
        {"notes.txt", 4},
        {"server.log", 5},
        {"state.bkg", 12},
        {"engine.dll", 6},
        {"table.dat", 7},
        // Case does not matter.
        {"C:\\Sites\\A.PXF", 2},
        {"Page.HtMl", 3},
        // The last "." after the last separator starts the extension.
        {"archive.tar.dll", 6},
        {"dir.pxf/file", 8},
        {"dir.pxf\\file", 8},
        {"/a.b/c.d\\e.txt", 4},
        // No extension is the first row with the empty extension.
        {"README", 8},
        {"", 8},
        {"folder/", 8},
        // Anything no row holds.
        {"photo.jpg", 11},
        {"file.", 11},
        {".pxfx", 11},
        {"a.px", 11},
        {"a.pxf ", 11},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(GetFileKind(test.path), test.kind) << test.path;
    }
}

TEST(WindowsSystemFileKind, ExtensionOfAKindIsItsFirstRow) {
    EXPECT_STREQ(GetFileKindExtension(2), ".pxf");
    EXPECT_STREQ(GetFileKindExtension(3), ".htm");
    EXPECT_STREQ(GetFileKindExtension(12), ".bkg");
    EXPECT_STREQ(GetFileKindExtension(9), "");
    EXPECT_EQ(GetFileKindExtension(11), nullptr);
}
