/*
 * Runs complete digest texts through ReadSiteDigestFile against a test database and checks the
 * stored objects and the log lines. Read writes the text to a temporary file and imports it;
 * Patchel, Written and Values then look at the result from the database side, and Lines at what
 * was logged. Several tests put good and bad Patchels into one digest, so that they also show that
 * a skipped one leaves its neighbours intact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "SiteLoader/Digest/SiteLoaderDigestReceiver.h"

namespace {

const char* const kSite = "content__4";

// Both "critical" and "debug" lines are captured, as skipped Patchels are reported on either and
// each import on "debug".
class DigestReceiverTest : public QueryDatabaseTest {
protected:
    void SetUp() override {
        QueryDatabaseTest::SetUp();
        AddSite(7, kSite, "http://sites.example/content");
        registration_ = std::make_unique<LogWriterRegistration>(
            std::make_unique<CapturingLogWriter>(lines_, std::initializer_list<std::string>{"critical", "debug"}));
    }
    // The log writer is taken out first, while the lines it writes to still exist and before the
    // database is torn down.
    void TearDown() override {
        registration_.reset();
        QueryDatabaseTest::TearDown();
    }

    void Read(const std::string& text, const std::string& name = "content.pxf") {
        const std::string path = folder_.Path() + "/" + name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before it is read. Binary mode keeps the \r\n line ends as given.
        std::ofstream(path, std::ios::binary) << text;
        ReadSiteDigestFile(*connection_, FileLocation(path), name, kSite, stop_, FileLocation(folder_.Path()));
    }

    DatabaseObject Patchel(std::uint32_t id) { return LoadObject(*connection_, kSite, id, true); }

    // The names come in the order of the ids, not in that of the file.
    std::vector<std::string> Written() {
        return QueryColumn(std::string("select Name from EXTERNAL_OBJECT_DEFS where Sitename = '") + kSite +
                           "' and IsPatchel = 1 order by ID");
    }

    // Every occurrence of the field, in occurrence order.
    static std::vector<std::string> Values(const DatabaseObject& object, const std::string& name) {
        std::vector<std::string> values;
        // Added fields count from 1, so a field that was set, at occurrence 0, is not seen here.
        // The walk stops at the first missing number.
        for (std::uint32_t number = 1;; ++number) {
            const DatabaseField* field = object.FindField(name, number);
            if (!field) break;
            values.push_back(field->Contents);
        }
        return values;
    }

    std::vector<std::string> Lines() {
        // Flushed first, so that lines still on their way to the writer are not missed.
        LogManager::Instance().Flush();
        return lines_.Lines();
    }

    test_support::TemporaryFolder folder_{"digestreceiver"};
    std::atomic<bool> stop_{false};
    CapturedLines lines_;
    std::unique_ptr<LogWriterRegistration> registration_;
};

}  // namespace

TEST_F(DigestReceiverTest, PatchelsOfADigestBecomeObjectsWithTheirHeadersAsFields) {
    const std::string x40(40, 'x');
    // The outer digest with relevance B holds Patchel 11, an inner digest with relevance A around
    // the multipart/related Patchel 12, and then Patchel 13. The last one shows that the state of
    // the inner digest and of the related parts is gone again.
    Read(
        "Content-Type: multipart/digest; boundary=\"outer\"\r\n"
        "X-Relevant-When: B\r\n\r\n"
        "--outer\r\n\r\n"
        "Subject: first name\r\nSubject: Second\r\nX-Patchel-Id: 11\r\nX-Relevant-When: r1\r\nX-Relevant-When: r2\r\n"
        "X-Patchel-CVE: CVE-1\r\n" +
        std::string("X-") + x40.substr(2) +
        ": long\r\n"
        "Date: Mon, 1 Jan 2024 00:00:00 +0000\r\nX-Patchel-Category: Security\r\n"
        "Content-Type: text/html; charset=utf-8\r\n\r\n"
        "<!-- StartVNTPatchelMessage --><p>Fix it</p><!-- EndVNTPatchelMessage -->\r\n"
        "--outer\r\nContent-Type: multipart/digest; boundary=\"inner\"\r\nX-Relevant-When: A\r\n\r\n"
        "--inner\r\n\r\n"
        "Subject: related\r\nX-Patchel-Id: 12\r\nX-Patchel-Type: task\r\n"
        "Content-Type: multipart/related; boundary=\"parts\"\r\n\r\n"
        "--parts\r\nContent-Type: text/html\r\n\r\nno markers here\r\nsecond line\r\n"
        "--parts\r\nContent-ID: Action1\r\nContent-Type: application/x-script; x=1\r\n\r\nline one\r\nline two\r\n"
        "--parts\r\nContent-ID: Action2\r\nContent-Type: application/x-script\r\n\r\nonly line\r\n"
        "--parts--\r\n"
        "--inner--\r\n"
        "--outer\r\n\r\nSubject: after\r\nX-Patchel-Id: 13\r\n\r\nplain body\r\n"
        "--outer--\r\n");
    // Patchel 11 has two subjects, and the second replaced the first.
    EXPECT_EQ(Written(), (std::vector<std::string>{"Second", "related", "after"}));

    const DatabaseObject first = Patchel(11);
    EXPECT_EQ(first.Sitename, kSite);
    EXPECT_EQ(first.ContentType, kContentTypePatchel);
    EXPECT_EQ(first.GetFieldText("Name"), "Second");
    EXPECT_EQ(Values(first, "Relevance"), (std::vector<std::string>{"r1", "r2"}));
    EXPECT_EQ(Values(first, "Parent Relevance"), (std::vector<std::string>{"B"}));
    EXPECT_EQ(Values(first, "MIME_x-patchel-cve"), (std::vector<std::string>{"CVE-1"}));
    // The header name has 40 characters, "x-" and 38 times "x". The field name keeps 32: 5 for
    // "MIME_", 2 for "x-" and 25 of the rest.
    EXPECT_EQ(Values(first, "MIME_x-" + x40.substr(0, 25)), (std::vector<std::string>{"long"}));
    EXPECT_FALSE(first.HasField("MIME_date"));
    EXPECT_EQ(first.GetFieldText("Category"), "Security");
    EXPECT_EQ(first.GetFieldText("__DeclaredCharset"), "utf-8");
    EXPECT_EQ(first.GetFieldText("Message"), "<p>Fix it</p>");
    EXPECT_EQ(first.GetFieldText("Digest File Name"), "content.pxf");
    EXPECT_FALSE(first.HasField("Patchel Type"));

    const DatabaseObject related = Patchel(12);
    EXPECT_EQ(related.GetFieldText("Patchel Type"), "task");
    // The first part names no charset, so this is the default and not the "utf-8" of Patchel 11
    // before it.
    EXPECT_EQ(related.GetFieldText("__DeclaredCharset"), "iso-8859-1");
    EXPECT_EQ(related.GetFieldText("Body"), "no markers here\nsecond line");
    // The content ids, types and scripts of the actions are numbered separately; the same position
    // in each of the three lists belongs to one action.
    EXPECT_EQ(Values(related, "content-id"), (std::vector<std::string>{"Action1", "Action2"}));
    EXPECT_EQ(Values(related, "ActionType"),
              (std::vector<std::string>{"application/x-script; x=1", "application/x-script"}));
    EXPECT_EQ(Values(related, "ActionScript"), (std::vector<std::string>{"line one\nline two", "only line"}));
    EXPECT_EQ(Values(related, "Parent Relevance"), (std::vector<std::string>{"B", "A"}));

    const DatabaseObject after = Patchel(13);
    // Relevance A was dropped when the inner digest ended.
    EXPECT_EQ(Values(after, "Parent Relevance"), (std::vector<std::string>{"B"}));
    EXPECT_EQ(after.GetFieldText("Body"), "plain body");
    EXPECT_EQ(after.GetFieldText("__FieldCount"), std::to_string(after.GetFieldCount()));

    const std::vector<std::string> lines = Lines();
    for (const char* line : {"Importing Patchel #11", "Importing Patchel #12", "Importing Patchel #13"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
}

// With no container around it the leaf is imported at its own end, and there is no digest whose
// relevance it could inherit.
TEST_F(DigestReceiverTest, ASingleHTMLEntityIsOnePatchel) {
    Read(
        "Subject: alone\r\nX-Patchel-Id: 5\r\nX-Patchel-Type: Baseline\r\nContent-Type: text/html\r\n\r\n"
        "<!-- StartVNTPatchelMessage -->m<!-- EndVNTPatchelMessage -->"
        "<!-- StartVNTPatchelFooter -->f<!-- EndVNTPatchelFooter -->\r\n");
    const DatabaseObject alone = Patchel(5);
    EXPECT_EQ(alone.Name, "alone");
    EXPECT_EQ(alone.GetFieldText("Patchel Type"), "Baseline");
    EXPECT_EQ(alone.GetFieldText("Message"), "m");
    EXPECT_EQ(alone.GetFieldText("FooterHTML"), "f");
    EXPECT_FALSE(alone.HasField("Parent Relevance"));
}

TEST_F(DigestReceiverTest, PatchelsWithABadIdOrUnknownTypeAreSkippedAndTheRestIsRead) {
    // The empty line after the boundary leaves the part without headers, so it is read as a
    // message and the subject starts that message's own headers. The headers passed in must end
    // with a line break.
    const auto part = [](const std::string& headers, const std::string& subject) {
        return "--b\r\n\r\nSubject: " + subject + "\r\n" + headers + "\r\nbody\r\n";
    };
    // 4294967296 is one more than 32 bits can hold, and 4294967295 is the largest id that fits.
    // White space between digits is passed over, so " 2 2" is read as 22.
    Read("Content-Type: multipart/digest; boundary=\"b\"\r\n\r\n" + part("X-Patchel-Id: 12a\r\n", "letters") +
         part("X-Patchel-Id: 4294967296\r\n", "too big") + part("", "no id") +
         part("X-Patchel-Id: 21\r\nX-Patchel-Type: Fix\r\n", "unknown kind") +
         part("X-Patchel-Id: 4294967295\r\n", "largest") + part("X-Patchel-Id:  2 2\r\n", "blanks") + "--b--\r\n");
    std::vector<std::string> written = Written();
    // Sorted by name, so the check does not depend on where the query's order puts the largest id.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"blanks", "largest"}));
    EXPECT_EQ(Patchel(22).Name, "blanks");
    EXPECT_EQ(Patchel(4294967295u).Name, "largest");
    const std::vector<std::string> lines = Lines();
    // A bad id leaves only the subject to name the Patchel by; with an unknown type the id is good
    // and is used instead.
    for (const char* line :
         {"Patchel ID is invalid! Skipping Patchel letters", "Patchel ID is invalid! Skipping Patchel too big",
          "Patchel ID is invalid! Skipping Patchel no id", "Patchel #21 has an unknown x-patchel-type.  Skipping..."}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
}

// A Patchel the reports could not read, or one carrying more fields than any
// content needs, is skipped with a line naming it; the others are written.
TEST_F(DigestReceiverTest, PatchelsTheReportsCouldNotReadAreSkippedAndTheRestIsRead) {
    const auto part = [](std::uint32_t id, const std::string& headers, const std::string& subject) {
        return "--b\r\n\r\nSubject: " + subject + "\r\nX-Patchel-Id: " + std::to_string(id) + "\r\n" + headers +
               "\r\nbody\r\n";
    };
    std::string manyHeaders;
    // Each repeated header is added as a field of its own, so 4100 of them pass the limit of 4096
    // by themselves, while the 1000 below stay well under it.
    for (int header = 0; header < 4100; ++header) manyHeaders += "X-Note: " + std::to_string(header) + "\r\n";
    std::string enoughHeaders;
    for (int header = 0; header < 1000; ++header) enoughHeaders += "X-Note: " + std::to_string(header) + "\r\n";
    // Parts 1 to 3 each carry one piece that cannot be read: components with another root element,
    // settings left unclosed, and criteria that are not XML. Part 6 has the same kind of settings
    // as part 2, but complete.
    Read("Content-Type: multipart/digest; boundary=\"b\"\r\n\r\n" +
         part(1, "X-Patchel-Type: Baseline\r\nComponentsXML: <Other/>\r\n", "bad components") +
         part(2, "Content-ID: Action1\r\nActionSettings: <ActionSettings><Settings>\r\n", "bad settings") +
         part(3, "Content-ID: Action1\r\nSuccessCriteria: not xml\r\n", "bad criteria") +
         part(4, manyHeaders, "too many fields") + part(5, enoughHeaders, "many fields") +
         part(6,
              "Content-ID: Action1\r\nActionSettings: <ActionSettings><Settings><HasRetry>true</HasRetry>"
              "</Settings></ActionSettings>\r\n",
              "good settings") +
         "--b--\r\n");
    // Part 5 comes right after the overfull one, so its being written shows that the limit flag
    // and the fields were cleared in between.
    EXPECT_EQ(Written(), (std::vector<std::string>{"many fields", "good settings"}));
    const std::vector<std::string> lines = Lines();
    // Compares only the start of a line, because the reason after "cannot be read: " comes from
    // the exception.
    const auto logged = [&](const std::string& start) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    for (std::uint32_t id : {1u, 2u, 3u})
        EXPECT_TRUE(logged("Patchel #" + std::to_string(id) + " of the site content__4 cannot be read: ")) << id;
    EXPECT_TRUE(logged("Patchel #4 of the site content__4 carries more than 4096 fields.  Skipping..."));
}

TEST_F(DigestReceiverTest, NothingIsWrittenOnceTheStopFlagIsSet) {
    // Set before reading starts, so the digest container itself is already turned down.
    stop_ = true;
    Read(
        "Content-Type: multipart/digest; boundary=\"b\"\r\n\r\n"
        "--b\r\n\r\nSubject: one\r\nX-Patchel-Id: 1\r\n\r\nbody\r\n"
        "--b--\r\n");
    EXPECT_TRUE(Written().empty());
    // "debug" is captured here too, so a missing line means that no import began, not just that
    // nothing was stored.
    for (const std::string& line : Lines()) EXPECT_EQ(line.find("Importing Patchel"), std::string::npos) << line;
}
