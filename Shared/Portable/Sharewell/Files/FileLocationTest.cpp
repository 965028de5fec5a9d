/*
 * Pins down how path texts are joined, split and compared, how relative names are resolved under a
 * base, and how wildcard patterns match. Most tests walk a table of rows and name the row in a
 * trace, so a failure tells which input broke. They work on text alone, except the last one, which
 * builds real folders and symbolic links because containment there depends on where links lead.
 */
#include "Sharewell/Files/FileLocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/RelativeLocation.h"
#include "Sharewell/Files/Wildcard.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// The expected texts mix separators on purpose: a join adds "\" but leaves the separators inside
// both parts as they are, so "/var/lib" and "x" give "/var/lib\x".
TEST(FilesLocation, Join) {
    struct Row {
        const char* directory;
        const char* name;
        const char* joined;
    };
    const Row rows[] = {
        {"C:\\dir", "file", "C:\\dir\\file"},
        {"C:\\dir", "sub\\", "C:\\dir\\sub"},
        {"C:\\dir", "sub/\\/", "C:\\dir\\sub"},
        {"C:\\dir", "a\\b", "C:\\dir\\a\\b"},
        {"", "file", "file"},
        {"C:\\dir", "", "C:\\dir"},
        {"C:\\dir", "\\/", "C:\\dir"},
        {"", "", ""},
        {"", "name/", "name"},
        {"/var/lib", "x", "/var/lib\\x"},
        // Only the name is trimmed; the directory stays as given.
        {"C:\\dir\\", "x", "C:\\dir\\\\x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.directory) + " + " + row.name);
        EXPECT_STREQ(FileLocation::FileLocationJoin(FileLocation(row.directory), row.name).GetText(), row.joined);
        // The text overload wraps the name in a ConstData and calls the range join, so both must
        // give the same result for the same row.
        EXPECT_STREQ(FileLocation::FileLocationJoinRange(FileLocation(row.directory), ConstData(row.name)).GetText(),
                     row.joined);
    }
}

TEST(FilesLocation, JoinRangeTakesOnlyTheRange) {
    const char text[] = "name//rest";
    // The range holds the six characters "name//"; trimming takes off both slashes and "rest" must
    // not be read, although the array goes on past the range.
    EXPECT_STREQ(FileLocation::FileLocationJoinRange(FileLocation("dir"), ConstData(text, 6)).GetText(), "dir\\name");
}

// A path without a separator has neither leaf nor directory: "name" gives two empty texts, not
// "name" as the leaf. "dir\" ends in its separator, so its leaf is empty and its directory is
// "dir".
TEST(FilesLocation, LeafAndDirectory) {
    struct Row {
        const char* path;
        const char* leaf;
        const char* directory;
    };
    const Row rows[] = {
        {"C:\\dir\\file.txt", "file.txt", "C:\\dir"},
        {"/var/lib/x", "x", "/var/lib"},
        {"a/b\\c", "c", "a/b"},
        {"a\\b/c", "c", "a\\b"},
        {"name", "", ""},
        {"dir\\", "", "dir"},
        {"/x", "x", "/"},
        {"", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const FileLocation location(row.path);
        EXPECT_EQ(location.GetLeafName(), row.leaf);
        EXPECT_STREQ(location.GetDirectory().GetText(), row.directory);
        EXPECT_STREQ(location.GetParent().GetText(), row.directory);
    }
}

TEST(FilesLocation, TextsAndSystemPath) {
    EXPECT_STREQ(FileLocation(static_cast<const char*>(nullptr)).GetText(), "");
    EXPECT_TRUE(FileLocation::FileLocationEmpty().IsEmpty());
    // The array holds a NUL after "a\b"; the constructor reads it as a C string, so the "c" behind
    // the NUL is lost.
    const char withNul[] = "a\\b\0c";
    EXPECT_STREQ(FileLocation(withNul).GetText(), "a\\b");
    FileLocation location;
    location.AssignText("C:\\Temp\\x.txt");
    EXPECT_STREQ(location.GetText(), "C:\\Temp\\x.txt");
    EXPECT_EQ(location.GetSystemPath(), "C:/Temp/x.txt");
    EXPECT_EQ(FileLocation("/srv\\data/x").GetSystemPath(), "/srv/data/x");
}

TEST(FilesLocation, ComparisonIgnoresCase) {
    EXPECT_TRUE(FileLocation("C:\\Dir\\File") == FileLocation("c:\\dir\\FILE"));
    EXPECT_FALSE(FileLocation::Differs(FileLocation("C:\\Dir\\File"), FileLocation("c:\\DIR\\file")));
    EXPECT_TRUE(FileLocation::Differs(FileLocation("a"), FileLocation("b")));
    // Only letter case is ignored. The two separators stay different characters in a comparison,
    // although both texts give the same system path.
    EXPECT_TRUE(FileLocation::Differs(FileLocation("a\\b"), FileLocation("a/b")));
    EXPECT_TRUE(FileLocation::EqualsIgnoringCase(FileLocation(), FileLocation("")));
    EXPECT_TRUE(FileLocation("ABC") < FileLocation("abd"));
    // With case ignored the first two letters tie and the shorter text comes first. A plain byte
    // comparison would put "ABC" first, since capitals have lower codes.
    EXPECT_TRUE(FileLocation("ab") < FileLocation("ABC"));
}

// A ".." takes back one segment of the relative part and is dropped when none is left. In
// "a/../../b" the first ".." removes "a", the second finds nothing to remove, and "b" lands
// directly under the base. A leading separator does not make the name absolute, and "..." is an
// ordinary name.
TEST(FilesRelativeLocation, NeverClimbsAboveTheBase) {
    struct Row {
        const char* base;
        const char* relative;
        const char* resolved;
    };
    const Row rows[] = {
        {"base", "a\\b", "base\\a\\b"},
        {"base", "a/./b", "base\\a\\b"},
        {"base", "a/../b", "base\\b"},
        {"base", "a\\b\\..\\c", "base\\a\\c"},
        {"base", "../x", "base\\x"},
        {"base", "..\\..\\..\\etc\\passwd", "base\\etc\\passwd"},
        {"base", "a/b/../../..", "base"},
        {"base", "a/../../b", "base\\b"},
        {"base", "a/b/../../../../c/d", "base\\c\\d"},
        {"base", "/abs/path", "base\\abs\\path"},
        {"base", "a//b/", "base\\a\\b"},
        {"base", "", "base"},
        {"base", ".", "base"},
        {"base", "...", "base\\..."},
        {"C:\\root", "x/y.txt", "C:\\root\\x\\y.txt"},
        {"", "a/b", "a\\b"},
        {"", "../a", "a"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.base) + " + " + row.relative);
        EXPECT_STREQ(ResolveRelativeLocation(FileLocation(row.base), row.relative).GetText(), row.resolved);
    }
    EXPECT_STREQ(ResolveRelativeLocation(FileLocation("base"), nullptr).GetText(), "base");
}

// The rows fix DOS-like rules. "*.*" matches names without a dot too, and "?" stands for one
// character other than a dot. It may stand for nothing at the end of the name or before a dot, so
// "file?.txt" matches "file.txt", while "*.?pxm" does not match "c.pxm".
TEST(FilesWildcard, Matching) {
    struct Row {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Row rows[] = {
        {"*.*", "file.txt", true},
        {"*.*", "noextension", true},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"*.*", ".hidden", true},
        {"*", "any.thing.at.all", true},
        {"*", "..", true},
        {"*.txt", "A.TXT", true},
        {"*.txt", "a.b.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"*.txt", "atxt", false},
        {"*.?pxm", "a.epxm", true},
        {"*.?pxm", "b.RPXM", true},
        {"*.?pxm", "c.pxm", false},
        {"*.?pxm", "d.eepxm", false},
        {"*.epxm", "x.y.epxm", true},
        {"*.epxm", "x.epxm.old", false},
        {"*.rir", "data.rir", true},
        {"*.dll", "plugin.DLL", true},
        {"*.dll", "plugin.so", false},
        {"dl_*", "DL_part", true},
        {"dl_*", "xdl_part", false},
        {"in_*", "in_", true},
        {"*_tmp", "a_tmp", true},
        {"*_tmp", "a_tmp2", false},
        {"archive_*", "Archive_2024.zip", true},
        {"file?.txt", "file1.txt", true},
        {"file?.txt", "file.txt", true},
        {"file?.txt", "file12.txt", false},
        {"a?", "a", true},
        {"a?", "ab", true},
        {"a?", "abc", false},
        {"a?c", "a.c", false},
        {"a??", "a", true},
        {"name.", "name", true},
        {"name.", "name.x", false},
        {"Exact.TXT", "exact.txt", true},
        {"exact.txt", "exact.txt2", false},
        {"", "", true},
        {"", "x", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " ~ " + row.name);
        EXPECT_EQ(MatchesWildcard(row.pattern, row.name), row.matches);
    }
}

TEST(FilesWildcard, ManyStarsStayCheap) {
    const std::string name(200, 'a');
    // The missing "b" forces a failure. A matcher that retried every placement of every star over
    // 200 equal letters would take far too long to finish.
    EXPECT_FALSE(MatchesWildcard("*a*a*a*a*a*a*a*a*a*a*b", name));
    EXPECT_TRUE(MatchesWildcard("*a*a*a*a*a*a*a*a*a*a*", name));
}

}  // namespace

TEST(FilesRelativeLocation, NamesFromOutsideStayInsideTheFolderWithLinksFollowed) {
    test_support::TemporaryFolder temporary{"vnt-inside"};
    const std::string root = temporary.Path() + "/archive";
    const std::string outside = temporary.Path() + "/outside";
    std::filesystem::create_directories(root + "/Weekly/1200000000");
    std::filesystem::create_directories(outside);
    std::filesystem::create_directory_symlink(outside, root + "/escape");
    std::filesystem::create_directory_symlink(root + "/Weekly", root + "/alias");
    // The target would lie under root by its text but does not exist; the rows expect such a link
    // to be refused all the same.
    std::filesystem::create_symlink(root + "/nowhere", root + "/dangling");
    struct Row {
        const char* relative;
        bool inside;
    };
    const Row rows[] = {
        {"Weekly", true},
        {"Weekly\\1200000000\\archive.html", true},  // not made yet: inside by its text
        {"New folder/file", true},
        {"..\\..\\etc\\passwd", true},  // the ".." segments are dropped: root\etc\passwd
        {"/etc/passwd", true},          // taken relative: root\etc\passwd
        {"", true},
        {"escape", false},  // a link that leads out
        {"escape\\new\\file", false},
        {"alias\\1200000000", true},  // a link that stays inside
        {"dangling", false},
        {"dangling\\file", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(LiesInsideFolder(FileLocation(root), ResolveRelativeLocation(FileLocation(root), row.relative)),
                  row.inside)
            << row.relative;
        // LiesInsideFolder answers and ResolveInsideFolder throws, so each row checks that the two
        // agree on the same name.
        if (row.inside) {
            EXPECT_NO_THROW(ResolveInsideFolder(FileLocation(root), row.relative)) << row.relative;
        } else {
            EXPECT_THROW(ResolveInsideFolder(FileLocation(root), row.relative), FilePermissionError) << row.relative;
        }
    }
    EXPECT_FALSE(LiesInsideFolder(FileLocation(root), FileLocation(outside)));
    EXPECT_FALSE(LiesInsideFolder(FileLocation(root + "/Weekly"), FileLocation(root)));
    // The root folder already ends in its separator, so a check that looks for another one after
    // the folder's text would fail here.
    EXPECT_TRUE(LiesInsideFolder(FileLocation("/"), FileLocation(outside)));
    // A folder that does not exist holds what its text holds.
    EXPECT_TRUE(LiesInsideFolder(FileLocation(root + "/none"), FileLocation(root + "/none/a")));
    // "nonesuch" starts with the letters of "none" but is a sibling; a bare prefix comparison
    // would wrongly take it in.
    EXPECT_FALSE(LiesInsideFolder(FileLocation(root + "/none"), FileLocation(root + "/nonesuch")));
}
