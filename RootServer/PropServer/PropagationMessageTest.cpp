/*
 * Drives message reading, site choice, configuration loading and the token lock against real files
 * in each fixture's test folder. MessageText builds a message, the test writes it to disk, and
 * ReadPropagationMessageFile reads it back, with single fields altered to provoke one refusal at a
 * time. The lock tests depend on the order of their steps, because each one acts on the lock file
 * that the step before it left.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "RootServer/PropServer/PropagationErrors.h"
#include "RootServer/PropServer/PropagationMessage.h"
#include "RootServer/PropServer/PropagationMessageInternal.h"
#include "RootServer/PropServer/PropagationSiteChoice.h"
#include "RootServer/PropServer/PropagationSiteChoiceInternal.h"
#include "RootServer/PropServer/PropagationTestSupport.h"
#include "RootServer/PropServer/SiteConfiguration.h"
#include "RootServer/PropServer/SiteLock.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/Pipeline/Base64Decoder.h"

using namespace propagation_test;

namespace {

class PropagationFormat : public TestFolder {
protected:
    // Writes the text uncompressed and reads it with the default limits. Exceptions pass out, so a
    // caller can wrap the call in EXPECT_THROW. Each call overwrites the same "message" file.
    PropagationMessage Read(const std::string& text) {
        WriteFile("message", text);
        PropagationMessage message;
        ReadPropagationMessageFile(Location("message"), message);
        return message;
    }
};

// Satisfies the lock functions' debug parameter and drops every line.
const DebugLineWriter kNoDebug = [](std::string_view) {};

}  // namespace

TEST(PropagationDisposition, FileNamesAsTheClientWritesThem) {
    struct Case {
        const char* disposition;
        const char* name;
    };
    // The harder rows: a "filename=" inside another parameter's quotes is passed over, "ffilename"
    // does not match by its tail, and a quote that is never closed yields the text up to the end.
    const Case cases[] = {
        {"attachment; filename=\"site.fxf\"", "site.fxf"},
        {"attachment; FileName = \"with blank.fxf\"", "with blank.fxf"},
        {"attachment; filename=unquoted.fxf", ""},
        {"attachment; x=\"filename=no\"; filename=\"yes\"", "yes"},
        {"attachment; ffilename=\"a\"", ""},
        {"attachment; filename=\"unterminated", "unterminated"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDispositionFileName(ConstData(c.disposition)), c.name) << c.disposition;
    EXPECT_EQ(LookUpPropagationMessageType(ConstData("GETTOKENANDLOCK")), PropagationMessageType::GetTokenAndLock);
    // The whole value has to match: "Commit" is only the beginning of CommitToPatchelServer and so
    // gives None.
    EXPECT_EQ(LookUpPropagationMessageType(ConstData("Commit")), PropagationMessageType::None);
}

TEST_F(PropagationFormat, FieldsPartsAndRefusals) {
    const std::vector<FilePart> parts = {{"a.fxf", "alpha"}, {"b.fxf", "beta"}, {"skipped", "x", {}, "BASE64"}};
    MessageOptions options;
    options.operatorSiteNumber = 7;
    options.minimumSiteVersion = 12;
    options.requestType = "TRANSFERSITEPACKAGE";
    // Kept in a variable because the body offsets checked below point into this text.
    const std::string text = MessageText("TRANSFERSITEPACKAGE", 4711, parts, options);
    const PropagationMessage message = Read(text);
    EXPECT_EQ(message.type, PropagationMessageType::TransferSitePackage);
    EXPECT_EQ(message.token, 4711u);
    EXPECT_EQ(message.siteName, "actionsite");
    EXPECT_EQ(message.operatorSiteNumber, 7u);
    EXPECT_EQ(message.minimumSiteVersion, 12u);
    EXPECT_FALSE(message.customSite);
    // The part written with BASE64 in capitals does not count.
    ASSERT_EQ(message.fileParts.size(), 2u);
    EXPECT_EQ(message.fileParts[1].fileName, "b.fxf");
    // The time was written as text by FormatInstant and has to come back as the same instant.
    EXPECT_EQ(message.fileParts[0].modificationTime, parts[0].time);
    // bodyStart and bodyEnd count bytes of the decompressed message. This one was stored plain, so
    // they index the built text directly.
    EXPECT_EQ(Base64DecodeToString(ConstData(text.data() + message.fileParts[0].bodyStart,
                                             message.fileParts[0].bodyEnd - message.fileParts[0].bodyStart)),
              "alpha");
    // Unsigned: nothing verified.
    EXPECT_FALSE(message.verifier->IsVerified());

    MessageOptions custom;
    custom.customSiteTag = "CustomSite_Ops";
    const PropagationMessage customMessage = Read(MessageText("GetTokenAndLock", 0, {}, custom));
    EXPECT_TRUE(customMessage.customSite);
    EXPECT_EQ(customMessage.siteFolderName, "CustomSite_Ops");

    // No Content-Type field is text/plain.
    std::string bare = MessageText("CreateDiff", 1, {});
    // 26 is the length of the field with its CR LF (14 + 10 + 2). The empty line after it stays,
    // so the header still ends properly.
    bare.replace(bare.find("Content-Type: text/plain\r\n"), 26, "");
    EXPECT_EQ(Read(bare).type, PropagationMessageType::CreateDiff);

    MessageOptions missing;
    missing.omitRequest = true;
    // A request field that is absent and one whose value is unknown are refused alike.
    EXPECT_THROW(Read(MessageText("", 1, {}, missing)), NotAPropagationMessage);
    EXPECT_THROW(Read(MessageText("Commit", 1, {})), NotAPropagationMessage);
    std::string mixed = MessageText("GetTokenAndLock", 1, {});
    // Only the ten characters of the value are replaced. The result is a well-formed type that is
    // neither text/plain nor multipart/related.
    mixed.replace(mixed.find("text/plain"), 10, "multipart/mixed; boundary=\"x\"");
    EXPECT_THROW(Read(mixed), NotAPropagationMessage);
    MessageOptions older;
    older.protocolVersion = "1.1";
    // Caught by hand rather than with EXPECT_THROW, because the two versions carried by the error
    // are checked as well.
    try {
        Read(MessageText("GetTokenAndLock", 1, {}, older));
        ADD_FAILURE() << "no error";
    } catch (const IncompatiblePropagationProtocolVersion& error) {
        EXPECT_EQ(error.GetClientVersion(), "1.1");
        EXPECT_EQ(error.GetServerVersion(), "1.2");
    }
    std::string untimed = MessageText("TransferSitePackage", 1, {{"a", "b"}});
    // A replacement of equal length (19 characters) renames the field, which leaves the part
    // without a modification time. That failure arrives as CouldNotReadMessage, not as one of the
    // errors that pass out unchanged.
    untimed.replace(untimed.find("Modification-Time: "), 19, "Modification-Tame: ");
    EXPECT_THROW(Read(untimed), CouldNotReadMessage);
    MessageOptions longName;
    // 300 characters exceed the 256 of PropagationMessage::kTextLimit.
    longName.siteName = std::string(300, 's');
    EXPECT_THROW(Read(MessageText("GetTokenAndLock", 1, {}, longName)), CouldNotReadMessage);
}

// Messages on either side of the bounds, plain and compressed: within them
// a message is read whole; past them reading stops with the bound named.
TEST_F(PropagationFormat, InflatedSizeAndPartCountAreBounded) {
    // Makes count parts named f0, f1 and so on, each holding size bytes of 'x'.
    const auto parts = [](std::size_t count, std::size_t size) {
        std::vector<FilePart> list;
        for (std::size_t i = 0; i < count; ++i) list.push_back({"f" + std::to_string(i), std::string(size, 'x')});
        return list;
    };
    const std::string few = MessageText("TransferSitePackage", 1, parts(10, 10));
    // Each 30000 byte part becomes 40000 base64 characters in 527 lines, 41054 bytes with the line
    // ends, so the text passes 82000 bytes while its long runs compress well.
    const std::string large = MessageText("TransferSitePackage", 1, parts(2, 30000));
    struct Case {
        const char* name;
        std::string text;
        PropagationMessageLimits limits;
        std::string refusal;  // empty when read
    };
    // The limits are given as inflated bytes, then parts. Each bound is tried at its exact value,
    // which must be accepted, and one step beyond, which must be refused.
    const Case cases[] = {
        {"parts at the bound", few, {1 << 20, 10}, ""},
        {"parts one past the bound",
         MessageText("TransferSitePackage", 1, parts(11, 10)),
         {1 << 20, 10},
         "more than 10 parts"},
        {"size at the bound", large, {large.size(), 10}, ""},
        {"size one past the bound",
         large,
         {large.size() - 1, 10},
         "larger than " + std::to_string(large.size() - 1) + " bytes once inflated"},
        {"the default bounds", few, {}, ""},
    };
    for (const Case& c : cases) {
        // The size limit counts inflated bytes, so the plain and the compressed form must give the
        // same outcome for the same numbers.
        for (const bool compressed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (compressed ? ", compressed" : ", plain"));
            WriteFile("message", compressed ? Compressed(Path(), c.text) : c.text);
            PropagationMessage message;
            try {
                ReadPropagationMessageFile(Location("message"), message, c.limits);
                // Reaching this line in a case that names a refusal is a failure. An exception of
                // another type is not caught here and fails the test.
                EXPECT_EQ(c.refusal, "") << "read";
                EXPECT_EQ(message.type, PropagationMessageType::TransferSitePackage);
                EXPECT_FALSE(message.fileParts.empty());
            } catch (const PropagationMessageOverLimit& error) {
                ASSERT_NE(c.refusal, "") << error.what();
                // Only the part that names the bound is compared, so the wording around it may
                // change.
                EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
            }
        }
    }
}

TEST_F(PropagationFormat, SiteConfigurationLines) {
    const FileLocation config = Location("actionsite.config");
    // Rewrites the file and starts from a fresh message on every call, so no value carries over
    // from an earlier load.
    const auto load = [&](const std::string& text) {
        WriteFile("actionsite.config", text);
        PropagationMessage message;
        message.siteFolderName = "opsite7";
        LoadSiteConfiguration(config, Location("conf"), Location("sites"), message);
        return message;
    };
    // Mixes LF, CR and CR LF line ends and the case of names. Of the two day counts the later one
    // wins, 4 over 3, and the second GatherLocation, having no "=", leaves the first value in
    // place.
    const PropagationMessage message = load(
        "GatherLocation=http://h/vnsites/\nnumdaystodiff=3\rMaxVersionsToDiff=2\r\nNumDaysToDiff=4\n"
        "GatherLocation\nCommitScriptPath=commit.sh\nMaxArchiveSites=6");
    EXPECT_EQ(message.gatherLocation, "http://h/vnsites/");
    EXPECT_EQ(message.daysToDiff, 4u);
    EXPECT_EQ(message.versionsToDiff, 2u);
    EXPECT_EQ(message.archiveLimit, 6u);
    // A relative script path is taken from the configuration folder, and without a SitePath line
    // the site directory is the sites folder plus siteFolderName.
    EXPECT_EQ(message.commitScriptPath.GetSystemPath(), Path("conf/commit.sh"));
    EXPECT_EQ(message.siteDirectory.GetSystemPath(), Path("sites/opsite7"));
    EXPECT_EQ(load("GatherLocation=g\nCommitScriptPath=/opt/commit.sh\nSitePath=/srv/site").commitScriptPath.str(),
              "/opt/commit.sh");
    // Numbers are not trimmed: the blank before the 3 is enough to refuse the value.
    EXPECT_THROW(load("GatherLocation=g\nNumDaysToDiff= 3"), NotANumeral);
    // 4294967296 is 2^32, one more than a std::uint32_t can hold.
    EXPECT_THROW(load("GatherLocation=g\nMaxArchiveSites=4294967296"), NumeralTooLarge);
    try {
        load("GatherLocation\n");
        ADD_FAILURE() << "no error";
    } catch (const ExceptionPL& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Configuration file " + config.str() + " is incomplete: gather location not specified.");
    }
    std::filesystem::remove(Path("actionsite.config"));
    PropagationMessage absent;
    EXPECT_THROW(LoadSiteConfiguration(config, Location("conf"), Location("sites"), absent), ExceptionPL);
}

TEST(PropagationURLs, OperatorSiteURLsReplaceTheLastSegment) {
    EXPECT_EQ(LastURLSegment(ConstData(kGatherURL)), "actionsite");
    // A URL that ends in a slash has an empty last segment.
    EXPECT_EQ(LastURLSegment(ConstData("http://h/a/")), "");
    EXPECT_EQ(ReplaceLastURLSegment(ConstData(kGatherURL), ConstData("opsite7")),
              "http://server:52311/cgi-bin/vngather.exe/opsite7");
    // The query goes away together with the segment it follows, while the user part before the
    // host stays.
    EXPECT_EQ(ReplaceLastURLSegment(ConstData("http://u@h/x/site?q=1"), ConstData("CustomSite_A")),
              "http://u@h/x/CustomSite_A");
}

class PropagationLocks : public TestFolder {
protected:
    // Reads the token back and expects all four bytes to be there. It uses EXPECT because ASSERT
    // macros need a function that returns void.
    std::uint32_t Stored() {
        std::uint32_t value = 0;
        int count = 0;
        EXPECT_TRUE(ReadLockFile(Location("lockfile"), value, count));
        EXPECT_EQ(count, 4);
        return value;
    }
};

TEST_F(PropagationLocks, TokensLockAndRelease) {
    EXPECT_EQ(CreateLockFile(Location("lockfile"), 0x01020304, kNoDebug), LockCreation::Created);
    // The token is stored lowest byte first: 0x01020304 becomes 04 03 02 01.
    EXPECT_EQ(ReadFile("lockfile"), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(CreateLockFile(Location("lockfile"), 5, kNoDebug), LockCreation::Exists);
    // The refused second creation must not have overwritten the first token with 5.
    EXPECT_EQ(Stored(), 0x01020304u);
    EXPECT_NO_THROW(CheckLockToken(0x01020304, Location(), kNoDebug));
    EXPECT_THROW(CheckLockToken(7, Location(), kNoDebug), AbortTransactionException);
    // A release with another token leaves the lock; a release under way
    // makes a second one do nothing.
    EXPECT_FALSE(ReleaseSiteLock(Location(), 7, kNoDebug));
    // The presence of this file marks a release under way, so even the right token gets false
    // until it is removed.
    WriteFile("removelock", "");
    EXPECT_FALSE(ReleaseSiteLock(Location(), 0x01020304, kNoDebug));
    std::filesystem::remove(Path("removelock"));
    EXPECT_TRUE(ReleaseSiteLock(Location(), 0x01020304, kNoDebug));
    EXPECT_FALSE(std::filesystem::exists(Path("lockfile")));
    EXPECT_FALSE(std::filesystem::exists(Path("removelock")));
    // Once the lock is gone, the token that used to hold it is refused too.
    EXPECT_THROW(CheckLockToken(0x01020304, Location(), kNoDebug), AbortTransactionException);
}

TEST_F(PropagationLocks, ALockThatCannotBeWrittenIsNotGranted) {
    // A child process whose file size limit is 0 can create the lock file
    // but not write its four bytes.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write fail with an error that CreateLockFile can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        const LockCreation result = CreateLockFile(Location("lockfile"), 1234, kNoDebug);
        // _exit skips destructors and exit handlers, so the child does not clean up the fixture it
        // shares with the parent. The exit status carries the result.
        _exit(result == LockCreation::WriteFailed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit status to judge.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The file that was created but not filled must be gone again, or it would stand as a lock
    // nobody holds.
    EXPECT_FALSE(std::filesystem::exists(Path("lockfile")));
}
