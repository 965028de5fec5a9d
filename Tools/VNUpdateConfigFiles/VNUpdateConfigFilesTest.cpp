#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Tools/VNUpdateConfigFiles/VNUpdateConfigFilesInternal.h"

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class UpdateConfigFiles : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(Folder()); }
    std::string Folder() const { return root_.Path() + "/records"; }
    std::string Record(const std::string& name) const { return Folder() + "/" + name; }
    ProgramRun Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), VNT_UPDATECONFIGFILES_PATH);
        return RunProgram(arguments);
    }

    TemporaryInstallationRoot root_;
};

}  // namespace

TEST_F(UpdateConfigFiles, RecordsKeepTheirSitesFolderUnderTheNewPrefix) {
    struct Case {
        const char* content;
        const char* rewritten;
    };
    const Case cases[] = {
        {"12\nC:\\www\\vnsites\\actionsite_12\\\n", "12\n/srv/new\\vnsites\\actionsite_12\\\n\n"},
        {"3\nhttp://old:52311/vnmirror/vnsites/site_3/\n", "3\n/srv/new/vnmirror/vnsites/site_3/\n\n"},
        {"4\n/www/VNSITES/site_4/\nthird line\n", "4\n/srv/new/VNSITES/site_4/\n\n"},
        {"5\r\n/www/vnsites/site_5/ \r\n", "5\r\n/srv/new/vnsites/site_5/ \r\n\n"},
    };
    for (const Case& c : cases) {
        Write(Record("site.vng"), c.content);
        EXPECT_TRUE(RewriteSiteRecord(Folder(), "site.vng", "/srv/new")) << c.content;
        EXPECT_EQ(Read(Record("site.vng")), c.rewritten);
    }
    // Twice with the same prefix gives what once gives.
    Write(Record("twice.vng"), "7\n/www/vnsites/site_7/\n");
    ASSERT_TRUE(RewriteSiteRecord(Folder(), "twice.vng", "/p"));
    const std::string once = Read(Record("twice.vng"));
    ASSERT_TRUE(RewriteSiteRecord(Folder(), "twice.vng", "/p"));
    EXPECT_EQ(Read(Record("twice.vng")), once);
}

TEST_F(UpdateConfigFiles, RecordsThatAreNotSiteRecordsStayUnchanged) {
    for (const char* content : {"", "1\n", "1\nx\n", "1\n/www/vnsites/site_1\n", "1\n/www/elsewhere/site_1/\n"}) {
        Write(Record("bad"), content);
        EXPECT_FALSE(RewriteSiteRecord(Folder(), "bad", "/srv/new")) << content;
        EXPECT_EQ(Read(Record("bad")), content);
    }
    // A first line longer than 63 characters is cut there: its rest is taken
    // as the second line, which names no sites folder.
    const std::string longFirst = std::string(70, '9') + "\n/www/vnsites/site/\n";
    Write(Record("long"), longFirst);
    EXPECT_FALSE(RewriteSiteRecord(Folder(), "long", "/p"));
}

TEST_F(UpdateConfigFiles, TheProgramWalksTheFolderAndStopsAtTheFirstFailure) {
    for (const std::vector<std::string>& wrong : {std::vector<std::string>{Folder()}, {Folder(), "/p", "extra"}}) {
        const ProgramRun run = Run(wrong);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err.rfind("VNUpdateConfigFiles: FOLDER and PREFIX are needed\nusage: VNUpdateConfigFiles", 0), 0u)
            << run.err;
    }
    const ProgramRun missing = Run({Folder() + "/missing", "/p"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err,
              "VNUpdateConfigFiles: the folder " + Folder() + "/missing does not exist or is not a folder\n");

    Write(Record("a.vng"), "1\n/www/vnsites/a_1/\n");
    Write(Record(".hidden"), "not a record");
    std::filesystem::create_directories(Record("sub"));
    const ProgramRun good = Run({Folder(), "/srv/new"});
    EXPECT_EQ(good.exitCode, 0);
    EXPECT_EQ(good.err, "");
    EXPECT_EQ(Read(Record("a.vng")), "1\n/srv/new/vnsites/a_1/\n\n");
    EXPECT_EQ(Read(Record(".hidden")), "not a record");

    Write(Record("empty"), "");
    const ProgramRun stopped = Run({Folder(), "/other"});
    EXPECT_EQ(stopped.exitCode, 0);
    EXPECT_EQ(stopped.err, "error processing file 'empty'\n");
    EXPECT_EQ(Read(Record("empty")), "");
}
