#include "AdminTool/ActionMIME/ActionScriptParser.h"

#include <gtest/gtest.h>

namespace {

std::vector<ScriptDownloadItem> Downloads(const std::string& script, ModuleVersion* version = nullptr) {
    MirrorDownloadActionParser parser;
    std::vector<ScriptDownloadItem> items;
    ModuleVersion required = ZeroClientVersion();
    ExtractDownloads(parser, script, items, required);
    if (version != nullptr) *version = required;
    return items;
}

TEST(ActionScriptParser, DownloadsWithTheirHashAndSize) {
    const auto items = Downloads(
        "download http://x/a.exe\r\ncontinue if {(size of it = 1024 and sha1 of it = \"abc123\")}\nrun a.exe\n");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].url, "http://x/a.exe");
    EXPECT_EQ(items[0].hashAlgorithm, "sha1");
    EXPECT_EQ(items[0].hashValue, "abc123");
    EXPECT_EQ(items[0].size, "1024");
    EXPECT_TRUE(items[0].active);

    const auto plain = Downloads("download save http://x/b.exe");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].hashAlgorithm, "sha1");
    EXPECT_EQ(plain[0].hashValue, "");
    EXPECT_EQ(plain[0].size, "");

    EXPECT_TRUE(Downloads("download now as a.exe http://x/a\ndownload now http://x/b").empty());

    const auto named = Downloads("prefetch a.zip sha1:ffee size:12 http://x/a.zip\ndownload as b.bin http://x/b");
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].name, "a.zip");
    EXPECT_EQ(named[0].hashValue, "ffee");
    EXPECT_EQ(named[0].size, "12");
    EXPECT_EQ(named[1].name, "b.bin");
    EXPECT_EQ(named[1].url, "http://x/b");
}

TEST(ActionScriptParser, BranchesAndCreateFileBodies) {
    const auto items = Downloads("if {x}\nrun a\nelse\ndownload http://x/else\nendif\n");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FALSE(items[0].active);

    ModuleVersion version;
    Downloads("createfile until END\nno such command\nEND\nrun x\nnotify client x\n", &version);
    EXPECT_EQ(VersionToText(version), "6.0.14.0");
    EXPECT_EQ(CountActionScriptLines("createfile until END\nno such command\nmore\nEND\nrun x\n"), 2);
    EXPECT_EQ(CountActionScriptLines("run a\r\nrun b\n\rrun c"), 3);
    // "ifx" is read as "if".
    EXPECT_EQ(CountActionScriptLines("ifx\nendif"), 2);
    Downloads("run x\n", &version);
    EXPECT_TRUE(IsZeroVersion(version));
}

TEST(ActionScriptParser, SyntaxErrorsCarryTheLine) {
    struct Case {
        const char* script;
        std::uint16_t line;
    };
    const Case cases[] = {
        {"run a\nfrobnicate", 2},
        {"if {x}\nelse\nelseif {y}", 3},
        {"run a\nendif", 2},
        {"prefetch ab sha1:x", 1},
        {"prefetch .hidden sha1:x size:1 http://x", 1},
        {"prefetch a23456789012345678901234567890123 sha1:x size:1 http://x", 1},
        {"createfile until END\nno end", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            Downloads(c.script);
            ADD_FAILURE() << "no error";
        } catch (const ActionSyntaxError& error) {
            EXPECT_EQ(error.GetLine(), c.line);
        }
    }
    EXPECT_THROW(Downloads("if {x}\nelse\nelseif {y}"), ElseifAfterElse);
    EXPECT_THROW(Downloads("endif"), EndifWithoutIf);
    EXPECT_THROW(Downloads("prefetch .a sha1:x size:1 http://x"), DownloadNameError);
}

}  // namespace
