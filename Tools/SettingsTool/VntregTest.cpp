// Runs the vntreg tool as a separate program, as scripts and operators do.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "Sharewell/SettingsStore/SettingsStore.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"

namespace {

class SettingsToolTest : public ::testing::Test {
protected:
    ProgramRun Vntreg(std::vector<std::string> arguments, const std::string& input = {}) {
        arguments.insert(arguments.begin(), VNTREG_PATH);
        return RunProgram(arguments, input);
    }

    TemporaryInstallationRoot root_;
};

TEST_F(SettingsToolTest, SetsAndGetsEachType) {
    const struct {
        std::vector<std::string> set;
        std::string printed;
    } cases[] = {
        {{"REG_SZ", "hello world"}, "hello world\n"},
        {{"sz", ""}, "\n"},
        {{"REG_DWORD", "4294967295"}, "4294967295\n"},
        {{"dword", "0x2A"}, "42\n"},
        {{"REG_QWORD", "18446744073709551615"}, "18446744073709551615\n"},
        {{"REG_BINARY", "00ff", "10,20"}, "00,ff,10,20\n"},
        {{"REG_MULTI_SZ", "one", "two words"}, "one\ntwo words\n"},
        {{"REG_EXPAND_SZ", "%HOME%"}, "%HOME%\n"},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string name = "v" + std::to_string(index++);
        std::vector<std::string> arguments = {"set", "HKLM\\Software\\Tool", name};
        arguments.insert(arguments.end(), c.set.begin(), c.set.end());
        const ProgramRun set = Vntreg(arguments);
        ASSERT_EQ(set.exitCode, 0) << set.err;
        // Either separator, any case.
        const ProgramRun get = Vntreg({"get", "hklm/SOFTWARE/tool", name});
        EXPECT_EQ(get.exitCode, 0) << get.err;
        EXPECT_EQ(get.out, c.printed) << name;
    }
    // What the tool wrote, the store reads with the Win32 type numbers.
    std::unique_ptr<SettingsKey> key;
    ASSERT_EQ(SettingsKey::localMachine.Open("Software\\Tool", SettingsAccess::Read, key), 0u);
    SettingsValue value;
    ASSERT_EQ(key->QueryValue("v2", value), 0u);
    EXPECT_EQ(value.type, 4u);
    EXPECT_EQ(value.data, std::string(4, '\xff'));
    ASSERT_EQ(key->QueryValue("v6", value), 0u);
    EXPECT_EQ(value.type, 7u);
    EXPECT_EQ(value.data, std::string("one\0two words\0\0", 15));
}

TEST_F(SettingsToolTest, ListDeleteExportImport) {
    ASSERT_EQ(Vntreg({"set", "HKCU/Software/T/Sub", "x", "sz", "1"}).exitCode, 0);
    ASSERT_EQ(Vntreg({"set", "HKCU/Software/T", "", "dword", "7"}).exitCode, 0);
    ProgramRun list = Vntreg({"list", "HKCU\\Software\\T"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.out, "Sub\\\n@ REG_DWORD dword:00000007\n");

    const ProgramRun exported = Vntreg({"export", "HKCU/Software"});
    ASSERT_EQ(exported.exitCode, 0);
    EXPECT_EQ(exported.out,
              "VNTREG 1\n\n[HKEY_CURRENT_USER\\Software]\n\n[HKEY_CURRENT_USER\\Software\\T]\n@=dword:00000007\n\n"
              "[HKEY_CURRENT_USER\\Software\\T\\Sub]\n\"x\"=\"1\"\n\n");

    EXPECT_EQ(Vntreg({"delete", "HKCU/Software/T/Sub", "x"}).exitCode, 0);
    EXPECT_EQ(Vntreg({"delete", "HKCU/Software/T/Sub", "x"}).exitCode, 1);
    EXPECT_EQ(Vntreg({"delete", "HKCU/Software/T"}).exitCode, 0);
    EXPECT_EQ(Vntreg({"get", "HKCU/Software/T", ""}).exitCode, 1);

    const std::string file = root_.Path() + "/fixture.reg";
    std::ofstream(file) << exported.out;
    const ProgramRun imported = Vntreg({"import", file});
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(Vntreg({"export", "HKCU/Software"}).out, exported.out);
    EXPECT_EQ(Vntreg({"import", "-"}, "VNTREG 1\n[HKLM\\Software\\FromStdin]\n\"a\"=\"b\"\n").exitCode, 0);
    EXPECT_EQ(Vntreg({"get", "HKLM\\Software\\FromStdin", "a"}).out, "b\n");
    const ProgramRun bad = Vntreg({"import", "-"}, "VNTREG 1\nnonsense\n");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err, "vntreg: standard input: line 2: expected a key in [...] or a value \"name\"=...\n");
}

// An installation's defaults applied again: what is set stays, what is new arrives.
TEST_F(SettingsToolTest, ImportWithKeepSetsOnlyMissingValues) {
    ASSERT_EQ(Vntreg({"set", "HKLM\\Software\\Product", "Port", "REG_SZ", "8080"}).exitCode, 0);
    ASSERT_EQ(Vntreg({"set", "HKLM\\Software\\Product", "Old", "REG_SZ", "x"}).exitCode, 0);
    const std::string defaults =
        "VNTREG 1\n[HKLM\\Software\\Product]\n\"Port\"=\"52311\"\n\"Log\"=\"/var/log/p.log\"\n\"Old\"=-\n"
        "[HKLM\\Software\\Product\\New]\n\"Count\"=dword:00000003\n";
    const ProgramRun kept = Vntreg({"import", "--keep", "-"}, defaults);
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(Vntreg({"get", "HKLM\\Software\\Product", "Port"}).out, "8080\n");
    EXPECT_EQ(Vntreg({"get", "HKLM\\Software\\Product", "Log"}).out, "/var/log/p.log\n");
    EXPECT_EQ(Vntreg({"get", "HKLM\\Software\\Product\\New", "Count"}).out, "3\n");
    EXPECT_EQ(Vntreg({"get", "HKLM\\Software\\Product", "Old"}).exitCode, 1);  // deletions still happen
    // Without --keep the text wins.
    ASSERT_EQ(Vntreg({"import", "-"}, defaults).exitCode, 0);
    EXPECT_EQ(Vntreg({"get", "HKLM\\Software\\Product", "Port"}).out, "52311\n");
    EXPECT_EQ(Vntreg({"import", "--keep"}).exitCode, 2);
}

TEST_F(SettingsToolTest, MissingThingsAndUsageErrorsHaveTheirOwnExitCodes) {
    const ProgramRun missing = Vntreg({"get", "HKLM\\Software\\Nothing", "v"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "vntreg: HKLM\\Software\\Nothing: not found (error 2)\n");

    const struct {
        std::vector<std::string> arguments;
        std::string firstLine;
    } usage[] = {
        {{}, "vntreg: a command is needed"},
        {{"fly"}, "vntreg: unknown command \"fly\""},
        {{"get", "HKLM\\Software"}, "vntreg: get takes KEY and NAME"},
        {{"get", "HKEY_USERS\\x", "v"}, "vntreg: KEY must start with HKLM or HKCU: \"HKEY_USERS\\x\""},
        {{"set", "HKLM\\S", "v", "REG_DWORD", "4294967296"}, "vntreg: not a number in range: \"4294967296\""},
        {{"set", "HKLM\\S", "v", "REG_DWORD", "-1"}, "vntreg: not a number: \"-1\""},
        {{"set", "HKLM\\S", "v", "REG_SZ", "a", "b"}, "vntreg: REG_SZ takes exactly one DATA argument"},
        {{"set", "HKLM\\S", "v", "REG_BINARY", "abc"}, "vntreg: REG_BINARY data needs two hexadecimal digits per byte"},
        {{"set", "HKLM\\S", "v", "REG_FLOAT", "1"}, "vntreg: unknown TYPE \"REG_FLOAT\""},
        {{"delete", "HKLM"}, "vntreg: a whole hive cannot be deleted"},
    };
    for (const auto& c : usage) {
        const ProgramRun run = Vntreg(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.firstLine;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine);
        EXPECT_NE(run.err.find("usage: vntreg"), std::string::npos);
    }
    // Nothing was written by the refused commands.
    EXPECT_EQ(Vntreg({"get", "HKLM\\S", "v"}).exitCode, 1);
}

// Several runs of the tool write the same hive at once; every value arrives.
TEST_F(SettingsToolTest, ConcurrentRunsLoseNoWrite) {
    constexpr int kRuns = 8;
    constexpr int kValuesPerRun = 10;
    std::vector<pid_t> runners;
    for (int r = 0; r < kRuns; ++r) {
        const pid_t runner = fork();
        ASSERT_GE(runner, 0);
        if (runner == 0) {
            int failures = 0;
            for (int i = 0; i < kValuesPerRun; ++i) {
                const std::string name = std::to_string(r) + "." + std::to_string(i);
                failures += RunProgram({VNTREG_PATH, "set", "HKLM\\Software\\Busy", name, "sz", name}).exitCode != 0;
            }
            _exit(failures ? 1 : 0);
        }
        runners.push_back(runner);
    }
    for (pid_t runner : runners) {
        int status = 0;
        ASSERT_EQ(waitpid(runner, &status, 0), runner);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::unique_ptr<SettingsKey> key;
    ASSERT_EQ(SettingsKey::localMachine.Open("Software\\Busy", SettingsAccess::Read, key), 0u);
    SettingsKeyInfo info;
    ASSERT_EQ(key->QueryInfo(info), 0u);
    EXPECT_EQ(info.valueCount, static_cast<std::uint32_t>(kRuns * kValuesPerRun));
}

}  // namespace
