/*
 * Expands includes from files in a temporary site folder, covering nesting, repetition and
 * subfolders, then checks that failures throw instead of returning partial text.
 */
#include "Store/Patchel/PatchelIncludeFiles.h"

#include <gtest/gtest.h>

#include "Sharewell/TestSupport/TemporaryFolder.h"

TEST(PatchelIncludeFiles, FilesOfTheSiteArePastedInUntilNoneIsLeft) {
    const test_support::TemporaryFolder site("vnt-description");
    site.Write("a.html", "<b>A</b><!--#include file=\"b.html\"-->");
    // The explicit length 9 keeps the zero byte and what follows it in the file; the expansion
    // must stop at "B".
    site.Write("b.html", std::string("B\0ignored", 9));
    site.Write("sub/c.html", "C");
    const FileLocation folder(site.Path());
    EXPECT_EQ(ExpandIncludeFiles("1<!--#include file=\"a.html\"-->2<!--#include file=\"a.html\"-->"
                                 "<!--#include file=\"sub/c.html\"-->",
                                 folder),
              "1<b>A</b>B2<b>A</b>BC");
    EXPECT_EQ(ExpandIncludeFiles("no includes", folder), "no includes");
}

TEST(PatchelIncludeFiles, AnyFailureAbandonsTheWholeExpansion) {
    const test_support::TemporaryFolder site("vnt-description");
    // Pasting this file brings its own comment back, so only the expansion limit ends it.
    site.Write("self.html", "x<!--#include file=\"self.html\"-->");
    site.Write("ok.html", "fine");
    const FileLocation folder(site.Path());
    for (const std::string text : {
             "<!--#include file=\"ok.html\"--><!--#include file=\"missing.html\"-->",
             "<!--#include file=\"self.html\"-->",
             "<!--#include file=\"../outside.html\"-->",
             "<!--#include file=\"/etc/passwd\"-->",
         }) {
        // In the first text "ok.html" expands before the missing file throws.
        EXPECT_ANY_THROW(ExpandIncludeFiles(text, folder)) << text;
    }
}
