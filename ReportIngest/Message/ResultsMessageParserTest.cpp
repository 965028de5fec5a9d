// The Results Message parser over a table of whole messages: what each one
// parses into, or which error it raises.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "ReportIngest/Message/ResultsMessage.h"
#include "ReportIngest/Message/ResultsMessageErrors.h"
#include "ReportIngest/Message/ResultsMessageParser.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Time/Clock.h"

namespace {

// What ParseResultsMessageText is expected to do with a text: return, or throw one of four error
// types. A bad number surfaces as its own error, NotANumeral or NumeralTooLarge, and not as
// ResultsMessageParseError.
enum class Outcome { Parsed, ParseError, UndeclaredPlural, NotNumeral, TooLarge };

// One row of the table. The name also becomes part of the test's name, where each byte other than
// a letter or digit turns into an underscore, so two names must differ in more than punctuation.
struct ParserCase {
    const char* name;
    std::string text;
    Outcome outcome;
    // Called only for Outcome::Parsed, and left empty where parsing without an error is all that
    // matters.
    std::function<void(const ResultsMessage&)> check;
};

const std::string kHead = "ResultsMessageVersion: 1.4\nComputerID: 7\n===\n";

// Section header lines, the empty line, the body and the closing separator.
std::string Section(const std::string& fields, const std::string& body) {
    // The LF is added to the fields only if they lack one, so that one empty line follows:
    // "SiteVersion: 1" and "+1\n" give "SiteVersion: 1\n\n+1\n===\n". The body gets no such help
    // and must end with its own LF, or the separator would become the tail of its last line.
    return fields + (fields.ends_with('\n') ? "" : "\n") + "\n" + body + "===\n";
}

// SiteSubType has to follow SiteType, which sets the kind anew; the other way round the body would
// be read as Patchel lines. This kind also requires the SiteURL.
const std::string kPropertySection =
    "SiteName: a\nSiteVersion: 1\nSiteType: Patchel\nSiteSubType: RetrievedProperties\n"
    "SiteURL: http://s/a\n";
// SiteSubType sets the kind without any SiteType, and action results need no SiteURL.
const std::string kActionSection = "SiteName: ActionSite\nSiteVersion: 3\nSiteSubType: ActionResults\n";

std::string Properties(const std::string& body) { return kHead + Section(kPropertySection, body); }

// A function that returns a value cannot use the ASSERT macros, so the sizes are only expected and
// at() guards the access: with no row it throws instead of reading past the end. The reference
// points into the message passed in, which must outlive it.
const ResultRow& OnlyRow(const ResultsMessage& m) {
    EXPECT_EQ(m.Sections.size(), 1u);
    EXPECT_EQ(m.Sections.at(0).Rows.size(), 1u);
    return m.Sections.at(0).Rows.at(0);
}

// Each text is a whole message, so no case depends on another. Those expected to parse are run
// twice by the test below, at once and byte by byte.
std::vector<ParserCase> Cases() {
    return {
        {"smallest message", "ResultsMessageVersion: 1.4\nComputerID: 7\n===\n", Outcome::Parsed,
         [](const ResultsMessage& m) {
             EXPECT_EQ(m.ComputerID, 7u);
             EXPECT_EQ(m.Version, 4u);
             // The separator after the header is enough to make the message complete; no section
             // has to follow.
             EXPECT_TRUE(m.Sections.empty());
         }},
        {"CR LF line ends and no final LF", "ResultsMessageVersion: 1.3\r\nComputerID: 8\r\n===", Outcome::Parsed,
         [](const ResultsMessage& m) {
             // The last line has no LF: its third '=' already puts the parser in AfterSeparator,
             // where a message may end.
             EXPECT_EQ(m.ComputerID, 8u);
             EXPECT_EQ(m.Version, 3u);
         }},
        {"lower-case name and blanks around the value", "ResultsMessageVersion: 1.2\n computerid :  7 \t\n===\n",
         Outcome::Parsed,
         [](const ResultsMessage& m) {
             // The name reaches HandleHeaderField with its blanks, is trimmed there and compared
             // without regard to case.
             EXPECT_EQ(m.ComputerID, 7u);
             EXPECT_EQ(m.Version, 2u);
         }},
        {"every header field",
         "ResultsMessageVersion: 1.4\nComputerID: 4294967295\nComputerName: pc:one\nUserID: 12\n"
         "Date: Sun, 13 Dec 2026 10:00:00 +0100\nActionSiteEpoch: Thu, 01 Jan 2026 00:00:00 +0000\n"
         "ReportSequenceRangeStart: 3000000000\nReportSequenceRangeEnd: 4294967295\nUnknownField: x\nno colon\n===\n",
         Outcome::Parsed,
         [](const ResultsMessage& m) {
             // The largest value that 32 bits hold; one more, 4294967296, is the TooLarge case
             // further down.
             EXPECT_EQ(m.ComputerID, 4294967295u);
             // The line splits at its first colon, so the second one stays in the value.
             EXPECT_EQ(m.ComputerName, "pc:one");
             EXPECT_EQ(m.UserID, 12u);
             // 2026-12-13 09:00:00 UTC
             EXPECT_EQ(m.Date.GetMicroseconds(), 1797152400LL * 1000000);
             // Kept as text and not read as a time, unlike Date.
             EXPECT_EQ(m.ActionSiteEpoch, "Thu, 01 Jan 2026 00:00:00 +0000");
             // Above 2147483647, so a signed 32-bit number could not hold it.
             EXPECT_EQ(m.ReportSequenceRangeStart, 3000000000u);
             EXPECT_EQ(m.ReportSequenceRangeEnd, 4294967295u);
         }},
        {"later line overwrites", "ResultsMessageVersion: 1.2\nComputerID: 7\nComputerID: 9\n===\n", Outcome::Parsed,
         [](const ResultsMessage& m) { EXPECT_EQ(m.ComputerID, 9u); }},
        {"invalid date is ignored", "ResultsMessageVersion: 1.4\nComputerID: 7\nDate: yesterday\n===\n",
         Outcome::Parsed,
         [](const ResultsMessage& m) {
             // A Date that cannot be read leaves the instant the message started with, so its age
             // must be small: not negative and, with room for a slow machine, under a minute.
             const auto age = GetCurrentInstant() - m.Date;
             EXPECT_LT(age.GetSeconds(), 60);
             EXPECT_GE(age.GetMicroseconds(), 0);
         }},
        {"separator with trailing bytes", "ResultsMessageVersion: 1.4\nComputerID: 7\n=== end of header\n",
         Outcome::Parsed, nullptr},
        {"no computer ID", "ResultsMessageVersion: 1.4\n===\n", Outcome::ParseError, nullptr},
        {"no version", "ComputerID: 7\n===\n", Outcome::ParseError, nullptr},
        {"unknown version", "ResultsMessageVersion: 1.5\nComputerID: 7\n===\n", Outcome::ParseError, nullptr},
        {"no separator", "ResultsMessageVersion: 1.4\nComputerID: 7\n", Outcome::ParseError, nullptr},
        {"computer ID not a numeral", "ResultsMessageVersion: 1.4\nComputerID: 7x\n===\n", Outcome::NotNumeral,
         nullptr},
        {"empty computer ID", "ResultsMessageVersion: 1.4\nComputerID:\n===\n", Outcome::NotNumeral, nullptr},
        {"computer ID too large", "ResultsMessageVersion: 1.4\nComputerID: 4294967296\n===\n", Outcome::TooLarge,
         nullptr},
        {"Patchel section",
         kHead + Section("SiteName: x\nSiteVersion: 1\nSiteType: Patchel\nSiteURL: u\nEvalCycleBegan: b\n"
                         "EvalCycleEnded: e",
                         "+12\n-13\n=14\n!15\n*16\n\n+\n"),
         Outcome::Parsed,
         [](const ResultsMessage& m) {
             // Seven body lines give four entries. The sign '*' is unknown, so 16 is read but not
             // stored; the empty line and the lone '+' are too short to be entries.
             ASSERT_EQ(m.Sections.size(), 1u);
             const SiteSection& s = m.Sections[0];
             EXPECT_EQ(s.SiteName, "x");
             EXPECT_EQ(s.SiteVersion, 1u);
             EXPECT_EQ(s.SiteURL, "u");
             EXPECT_EQ(s.EvalCycleBegan, "b");
             EXPECT_EQ(s.EvalCycleEnded, "e");
             EXPECT_EQ(s.Kind, SectionKind::PatchelResults);
             // Each pair is the status, then the ID: '+' gives 2, '-' gives 3, '=' gives 0 and '!'
             // gives 1.
             const std::vector<PatchelEntry> expected = {{2, 12}, {3, 13}, {0, 14}, {1, 15}};
             EXPECT_EQ(s.PatchelEntries, expected);
         }},
        {"Patchel line with a trailing blank",
         kHead + Section("SiteName: x\nSiteVersion: 1\nSiteType: Patchel", "+12 \n"), Outcome::NotNumeral, nullptr},
        {"unknown sign before a non-numeral",
         kHead + Section("SiteName: x\nSiteVersion: 1\nSiteType: Patchel", "*x1\n"), Outcome::NotNumeral, nullptr},
        {"single value row", Properties("5: a b: c\n"), Outcome::Parsed,
         [](const ResultsMessage& m) {
             const ResultRow& row = OnlyRow(m);
             EXPECT_EQ(row.ID, 5u);
             // The first colon ends the row name and the one blank after it is dropped; the second
             // colon belongs to the value.
             EXPECT_EQ(row.Values, std::vector<std::string>{"a b: c"});
             EXPECT_FALSE(row.IsPlural || row.IsFailure || row.IsUnchanged || row.IsStarting);
             // SiteType first made the kind PatchelResults, and SiteSubType then replaced it.
             EXPECT_EQ(m.Sections[0].Kind, SectionKind::RetrievedProperties);
         }},
        {"two values without plural", Properties("5: a\n5: b\n"), Outcome::UndeclaredPlural, nullptr},
        {"plural row", Properties("5m:\n5: a\n5: b\n"), Outcome::Parsed,
         [](const ResultsMessage& m) {
             // The "5m:" line opens the row and adds no value, so the two lines after it give two
             // values. Without it the second value would raise UndeclaredPluralRowError, as in the
             // case before.
             const ResultRow& row = OnlyRow(m);
             EXPECT_TRUE(row.IsPlural);
             EXPECT_EQ(row.Values, (std::vector<std::string>{"a", "b"}));
         }},
        {"empty plural row", Properties("5m:\n"), Outcome::Parsed,
         [](const ResultsMessage& m) {
             // Declaring the row is enough for it to exist, even if no value follows.
             EXPECT_TRUE(OnlyRow(m).IsPlural);
             EXPECT_TRUE(OnlyRow(m).Values.empty());
         }},
        {"failure becomes plural", Properties("5e: oops\n5: more\n"), Outcome::Parsed,
         [](const ResultsMessage& m) {
             const ResultRow& row = OnlyRow(m);
             EXPECT_TRUE(row.IsFailure);
             // No "5m:" line was given, yet the second value is accepted and makes the row plural,
             // because the row is marked as failed.
             EXPECT_TRUE(row.IsPlural);
             EXPECT_EQ(row.Values, (std::vector<std::string>{"oops", "more"}));
         }},
        {"no blank after the colon", Properties("5:a\n"), Outcome::Parsed,
         [](const ResultsMessage& m) { EXPECT_EQ(OnlyRow(m).Values, std::vector<std::string>{""}); }},
        {"two blanks after the colon", Properties("5:  a\n"), Outcome::Parsed,
         [](const ResultsMessage& m) { EXPECT_EQ(OnlyRow(m).Values, std::vector<std::string>{" a"}); }},
        {"value with CR inside", Properties("5: a\rb\r\n"), Outcome::Parsed,
         [](const ResultsMessage& m) { EXPECT_EQ(OnlyRow(m).Values, std::vector<std::string>{"ab"}); }},
        {"unchanged row", Properties("5u:\n6: x\n"), Outcome::Parsed,
         [](const ResultsMessage& m) {
             // The row for 5 is stored without a value, and ID 6 then opens a second row.
             ASSERT_EQ(m.Sections[0].Rows.size(), 2u);
             EXPECT_TRUE(m.Sections[0].Rows[0].IsUnchanged);
             EXPECT_TRUE(m.Sections[0].Rows[0].Values.empty());
         }},
        {"unchanged with a value", Properties("5u: x\n"), Outcome::ParseError, nullptr},
        {"unchanged after a value", Properties("5: a\n5u:\n"), Outcome::ParseError, nullptr},
        {"line for an unchanged row", Properties("5u:\n5: a\n"), Outcome::ParseError, nullptr},
        {"plural with failure mark", Properties("5me:\n"), Outcome::ParseError, nullptr},
        {"statistic with descriptor and first sample",
         Properties("7i: timed( time range, integer )\n7f:\n7: ( a to b ), 3\n"), Outcome::Parsed,
         [](const ResultsMessage& m) {
             // Three lines share ID 7 and so fill one row: the first sets the descriptor, the
             // second marks the start, and the plain line adds the only value. Neither of the
             // first two counts as a value, so no plural mark is needed.
             const ResultRow& row = OnlyRow(m);
             EXPECT_EQ(row.Descriptor, "timed( time range, integer )");
             EXPECT_TRUE(row.IsStarting);
             EXPECT_EQ(row.Values, std::vector<std::string>{"( a to b ), 3"});
         }},
        {"first sample with a value", Properties("7f: x\n"), Outcome::ParseError, nullptr},
        {"descriptor with failure mark", Properties("7ie: x\n"), Outcome::ParseError, nullptr},
        {"rows regroup by consecutive ID", Properties("5: a\n6: b\n5: c\n"), Outcome::Parsed,
         [](const ResultsMessage& m) {
             // An ID is compared with the row just before it. The second 5 follows 6 and opens a
             // third row; joined to the first, its value would have raised
             // UndeclaredPluralRowError.
             ASSERT_EQ(m.Sections[0].Rows.size(), 3u);
             EXPECT_EQ(m.Sections[0].Rows[2].ID, 5u);
             EXPECT_EQ(m.Sections[0].Rows[2].Values, std::vector<std::string>{"c"});
         }},
        {"row name without digits", Properties("x: a\n"), Outcome::NotNumeral, nullptr},
        {"row line without colon is ignored", Properties("5 a\n6: b\n"), Outcome::Parsed,
         [](const ResultsMessage& m) { EXPECT_EQ(OnlyRow(m).ID, 6u); }},
        {"row before a version line", "ComputerID: 7\n===\n" + Section(kActionSection, "12: x\n"), Outcome::ParseError,
         nullptr},
        {"property section without site URL",
         kHead + Section("SiteName: a\nSiteVersion: 1\nPatchelContext: 44", "5: a\n"), Outcome::ParseError, nullptr},
        {"action and Patchel sections need no site URL",
         kHead + Section(kActionSection, "12: :ac=1\n13: :act=1\n") +
             Section("SiteName: x\nSiteVersion: 1\nSiteType: Patchel", "+1\n"),
         Outcome::Parsed,
         [](const ResultsMessage& m) {
             // SiteURL is required only in sections of retrieved properties. The row values here
             // begin with a colon, which is kept because the row name ended at the colon before
             // it.
             ASSERT_EQ(m.Sections.size(), 2u);
             EXPECT_EQ(m.Sections[0].Kind, SectionKind::ActionResults);
             EXPECT_EQ(m.Sections[0].Rows.size(), 2u);
             EXPECT_EQ(m.Sections[1].PatchelEntries.size(), 1u);
         }},
        {"patchel context sets the kind",
         kHead + Section("SiteName: a\nSiteVersion: 1\nSiteURL: u\nPatchelContext: 44", "5: a\n"), Outcome::Parsed,
         [](const ResultsMessage& m) {
             // Neither SiteType nor SiteSubType is given; PatchelContext alone makes this a
             // section of rows.
             EXPECT_EQ(m.Sections[0].PatchelContext, 44u);
             EXPECT_EQ(m.Sections[0].Kind, SectionKind::RetrievedProperties);
         }},
        {"section without type routes by the one before",
         kHead + Section("SiteName: x\nSiteVersion: 1\nSiteType: Patchel", "+1\n") +
             Section("SiteName: y\nSiteVersion: 2", "+2\n-3\n"),
         Outcome::Parsed,
         [](const ResultsMessage& m) {
             ASSERT_EQ(m.Sections.size(), 2u);
             // The second section names no type, so its own Kind stays Unknown, but the parser
             // still holds the kind of the first and reads the body as Patchel lines. The closing
             // check looks at that held kind too, so the section passes.
             EXPECT_EQ(m.Sections[1].Kind, SectionKind::Unknown);
             EXPECT_EQ(m.Sections[1].PatchelEntries.size(), 2u);
         }},
        {"first section without type has its body ignored", kHead + Section("SiteName: y\nSiteVersion: 2", "+2\n"),
         Outcome::Parsed,
         [](const ResultsMessage& m) {
             ASSERT_EQ(m.Sections.size(), 1u);
             // With no earlier section to take a kind from, the body is skipped up to its
             // separator, and a section closed that way gets no check of its fields.
             EXPECT_EQ(m.Sections[0].Kind, SectionKind::Unknown);
             EXPECT_TRUE(m.Sections[0].PatchelEntries.empty());
         }},
        {"unknown site type with body is ignored",
         kHead + Section("SiteName: y\nSiteVersion: 2\nSiteType: Other", "anything: at all\n+x\n"), Outcome::Parsed,
         [](const ResultsMessage& m) {
             ASSERT_EQ(m.Sections.size(), 1u);
             // Read as a Patchel line, "+x" would raise NotANumeral, so parsing without an error
             // shows that the body was skipped. The next case closes such a section before any
             // body, which does count as a failure.
             EXPECT_TRUE(m.Sections[0].PatchelEntries.empty());
             EXPECT_TRUE(m.Sections[0].Rows.empty());
         }},
        {"unknown site type closed in its header", kHead + "SiteName: y\nSiteVersion: 2\nSiteType: Other\n===\n",
         Outcome::ParseError, nullptr},
        {"section without site version", kHead + Section("SiteName: y\nSiteType: Patchel", "+1\n"), Outcome::ParseError,
         nullptr},
        {"input ends inside a section", kHead + "SiteName: x\nSiteVersion: 1\nSiteType: Patchel\n\n+1\n",
         Outcome::ParseError, nullptr},
        {"blanks and colons before a section",
         kHead + " \t:\n\n" +
             Section("SiteName: x\nSiteVersion: 1\n"
                     "SiteType: Patchel",
                     "+1\n"),
         Outcome::Parsed, [](const ResultsMessage& m) { EXPECT_EQ(m.Sections.size(), 1u); }},
        {"site version too large", kHead + Section("SiteName: x\nSiteVersion: 99999999999\nSiteType: Patchel", "+1\n"),
         Outcome::TooLarge, nullptr},
    };
}

// Compares a selection of fields. Date is left out because, without a readable date line, each
// message has the time at which it was made; Version is left out because the parser keeps it to
// itself and does not write it into the message.
void ExpectSameContent(const ResultsMessage& a, const ResultsMessage& b) {
    EXPECT_EQ(a.ComputerID, b.ComputerID);
    EXPECT_EQ(a.ComputerName, b.ComputerName);
    EXPECT_EQ(a.ReportSequenceRangeEnd, b.ReportSequenceRangeEnd);
    // A failed ASSERT returns from this function, so the loop never indexes past the end of a
    // shorter list.
    ASSERT_EQ(a.Sections.size(), b.Sections.size());
    for (std::size_t i = 0; i < a.Sections.size(); ++i) {
        const SiteSection& x = a.Sections[i];
        const SiteSection& y = b.Sections[i];
        EXPECT_EQ(x.SiteName, y.SiteName);
        EXPECT_EQ(x.SiteURL, y.SiteURL);
        EXPECT_EQ(x.Kind, y.Kind);
        EXPECT_EQ(x.PatchelEntries, y.PatchelEntries);
        ASSERT_EQ(x.Rows.size(), y.Rows.size());
        for (std::size_t r = 0; r < x.Rows.size(); ++r) {
            EXPECT_EQ(x.Rows[r].ID, y.Rows[r].ID);
            EXPECT_EQ(x.Rows[r].Values, y.Rows[r].Values);
            EXPECT_EQ(x.Rows[r].Descriptor, y.Rows[r].Descriptor);
        }
    }
}

// GoogleTest finds this overload through the namespace of the type and prints a case by its name;
// without it the bytes of the struct would be printed.
void PrintTo(const ParserCase& c, std::ostream* os) { *os << c.name; }

class ResultsMessageParserTest : public testing::TestWithParam<ParserCase> {};

TEST_P(ResultsMessageParserTest, ParsesOrRaises) {
    const ParserCase& c = GetParam();
    switch (c.outcome) {
        case Outcome::Parsed: {
            ResultsMessage m = ParseResultsMessageText(c.text);
            // Calling an empty std::function throws std::bad_function_call, so the cases without a
            // check are passed over.
            if (c.check) c.check(m);
            // Byte by byte the parser comes to the same message.
            ResultsMessage single;
            ResultsMessageParser parser(single);
            for (char b : c.text) parser.Feed(b);
            // Feed does not throw for a message that stops short, so completeness has to be asked
            // for.
            EXPECT_TRUE(parser.IsComplete());
            ExpectSameContent(single, m);
            break;
        }
        // The two message errors are siblings under ExceptionPL, so an expectation of one does not
        // accept the other.
        case Outcome::ParseError: EXPECT_THROW(ParseResultsMessageText(c.text), ResultsMessageParseError); break;
        case Outcome::UndeclaredPlural: EXPECT_THROW(ParseResultsMessageText(c.text), UndeclaredPluralRowError); break;
        case Outcome::NotNumeral: EXPECT_THROW(ParseResultsMessageText(c.text), NotANumeral); break;
        case Outcome::TooLarge: EXPECT_THROW(ParseResultsMessageText(c.text), NumeralTooLarge); break;
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, ResultsMessageParserTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ParserCase>& caseInfo) {
                             // GoogleTest allows only ASCII letters, digits and underscores in
                             // these names and needs them unique: "no version" becomes
                             // "no_version".
                             std::string name = caseInfo.param.name;
                             for (char& c : name) {
                                 // isalnum is undefined for a negative char, hence the cast.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// The states the machine passes through for one message.
TEST(ResultsMessageParserStates, WalkThroughEveryState) {
    ResultsMessage message;
    ResultsMessageParser parser(message);
    using S = ResultsMessageParser;
    // The parser keeps its state between calls, so a text can be cut anywhere, even inside a
    // separator.
    auto feed = [&](const std::string& text) { parser.Feed(ConstData(text)); };

    EXPECT_EQ(parser.GetState(), S::HeaderName);
    feed("ResultsMessageVersion:");
    EXPECT_EQ(parser.GetState(), S::HeaderValue);
    feed(" 1.4\nComputerID: 1\n==");
    // Two '=' may still be the start of a name; the third one turns the line into a separator.
    EXPECT_EQ(parser.GetState(), S::HeaderName);
    feed("=");
    EXPECT_EQ(parser.GetState(), S::AfterSeparator);
    // The message is complete before the separator line has its LF.
    EXPECT_TRUE(parser.IsComplete());
    feed("\n");
    EXPECT_EQ(parser.GetState(), S::SectionStart);
    EXPECT_TRUE(parser.IsComplete());
    feed("SiteName");
    EXPECT_EQ(parser.GetState(), S::SectionFieldName);
    // The first byte of a section makes the message incomplete until a separator closes that
    // section.
    EXPECT_FALSE(parser.IsComplete());
    feed(": s");
    EXPECT_EQ(parser.GetState(), S::SectionFieldValue);
    feed("\nSiteVersion: 1\nSiteSubType: ActionResults\n\n");
    // The empty line after the fields chooses the body by kind, and ActionResults leads to rows.
    EXPECT_EQ(parser.GetState(), S::RowName);
    feed("12:");
    // The colon alone does not start the value; the blank fed next does.
    EXPECT_EQ(parser.GetState(), S::AfterRowColon);
    feed(" ");
    EXPECT_EQ(parser.GetState(), S::RowValue);
    feed(":act=1\n===\nSiteName: p\nSiteVersion: 1\nSiteType: Patchel\n\n");
    EXPECT_EQ(parser.GetState(), S::PatchelBody);
    // An unknown SiteType replaces the Patchel kind held from the section before. With no SiteType
    // line at all, the body would go to PatchelBody again.
    feed("===\nSiteName: q\nSiteVersion: 1\nSiteType: none\n\n");
    EXPECT_EQ(parser.GetState(), S::IgnoredBody);
    feed("===\n");
    EXPECT_EQ(parser.GetState(), S::SectionStart);
    EXPECT_TRUE(parser.IsComplete());
    // The ignored section stays in the message, with its fields but without entries or rows.
    ASSERT_EQ(message.Sections.size(), 3u);
    EXPECT_EQ(message.Sections[0].Rows.at(0).Values.at(0), ":act=1");
}

// Lines far longer than any a message needs, in each state that checks a
// line for a separator: fed at once, the parser ends in the same state, with
// the same lines read and the same message, as fed byte by byte.
TEST(ResultsMessageParserStates, LongLinesParseAsByteByByte) {
    // The block form of Feed takes its shortcut once a line has three bytes other than "===", so
    // nearly all of these 100000 bytes go in by one append.
    const std::string run(100000, 'a');
    const std::string patchel = "SiteName: p\nSiteVersion: 1\nSiteType: Patchel\n";
    const std::string ignored = "SiteName: q\nSiteVersion: 1\nSiteType: none\n";
    // Some of these are incomplete or fail, since only agreement between the two ways of feeding
    // is tested. The two with a Patchel line of letters throw NotANumeral, and the last closes a
    // section without its fields, so there HasError is true for both.
    const std::string texts[] = {
        run,                                                 // a header name without its colon
        run + "\n" + kHead,                                  // a header line of no field, then a message
        run + ": value\n" + kHead,                           // an unknown header field
        "===" + run + "\n",                                  // a separator line with more after it
        kHead + run + ": " + run + "\n",                     // a section field of no meaning
        kHead + Section(patchel, "+1\n" + run + "\n+2\n"),   // a Patchel line that is none
        kHead + Section(patchel, "+1\n" + run + ":\n"),      // with a colon in it
        kHead + Section(kActionSection, run + "\n12: x\n"),  // a row name without its colon
        kHead + Section(ignored, run + "\n" + run + ":\n"),  // the body of a section not read
        kHead + Section(patchel, "+1\n") + run,              // a section name without its end
        kHead + "\r" + run + "\r\n===\r\n",                  // carriage returns around it
    };
    for (const std::string& text : texts) {
        // Names the text when an expectation fails, cut to 80 bytes because each text has 100000
        // or more.
        SCOPED_TRACE(text.substr(0, 80));
        ResultsMessage whole;
        ResultsMessage single;
        ResultsMessageParser atOnce(whole);
        ResultsMessageParser byByte(single);
        // Each way of feeding has its own flag and try block, so a throw in the first still lets
        // the second run.
        bool failedAtOnce = false;
        bool failedByByte = false;
        try {
            atOnce.Feed(ConstData(text));
        } catch (const std::exception&) {
            failedAtOnce = true;
        }
        try {
            for (char b : text) byByte.Feed(b);
        } catch (const std::exception&) {
            failedByByte = true;
        }
        EXPECT_EQ(failedAtOnce, failedByByte);
        // After a throw, only the fact that both threw is compared.
        if (failedAtOnce || failedByByte) continue;
        // Where a text ends in the middle of a line, the state is what shows agreement, since
        // nothing of that line is in the message yet.
        EXPECT_EQ(atOnce.GetState(), byByte.GetState());
        EXPECT_EQ(atOnce.GetLinesRead(), byByte.GetLinesRead());
        EXPECT_EQ(atOnce.HasError(), byByte.HasError());
        EXPECT_EQ(atOnce.IsComplete(), byByte.IsComplete());
        ExpectSameContent(whole, single);
    }
}

// Parsing reads through a buffer; a message far longer than it parses the same.
TEST(ResultsMessageParse, LongMessageAcrossReadBuffers) {
    std::string body;
    // The lines from "+1" to "+2000" add up to 10893 bytes.
    for (int id = 1; id <= 2000; ++id) body += "+" + std::to_string(id) + "\n";
    const ResultsMessage m =
        ParseResultsMessageText(kHead + Section("SiteName: x\nSiteVersion: 1\nSiteType: Patchel", body));
    ASSERT_EQ(m.Sections.size(), 1u);
    // A line lost or cut in two at the edge of a buffer would change this count or raise an error.
    ASSERT_EQ(m.Sections[0].PatchelEntries.size(), 2000u);
    EXPECT_EQ(m.Sections[0].PatchelEntries.back().PatchelID, 2000u);
}

}  // namespace

namespace {

// A message kept as a bad document says in its log line where it stopped
// and why.
TEST(ResultsMessageTest, AnIncompleteMessageSaysWhereAndWhy) {
    // Each text is paired with the reason expected in parentheses; nullptr marks the one whose
    // line number is worked out below.
    const std::pair<std::string, const char*> cases[] = {
        {"ResultsMessageVersion: 1.4\nComputerID: 7\n", "after line 2: it ends before its final separator line"},
        {"ResultsMessageVersion: 1.4\nComputerID: 7\n===\nSiteName: a\n",
         "after line 4: it ends before its final separator line"},
        {"ComputerID: 7\n===\n", "it names no version"},
        {"ResultsMessageVersion: 1.4\n===\n", "it names no computer"},
        {"ResultsMessageVersion: 9.9\nComputerID: 7\n===\n", "line 1: the line cannot be read there"},
        {Properties("5: a\n5u:\n"), nullptr},
        {"ResultsMessageVersion: 1.4\nComputerID: 7\n===\nSiteVersion: 3\n===\n",
         "line 5: the section it closes lacks its name, version or kind"},
    };
    for (const auto& [text, why] : cases) {
        try {
            ParseResultsMessageText(ConstData(text));
            // Reached only if nothing was thrown. An error of another type is not caught here and
            // fails the test by itself.
            ADD_FAILURE() << text;
        } catch (const ResultsMessageParseError& failure) {
            // A std::string must not be made from a null pointer, so the reason is tested first.
            std::string expected = why != nullptr ? why : "";
            if (why == nullptr) {
                // The unchanged row after a value: the line before the separator.
                const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
                expected = "line " + std::to_string(lines - 1) + ": the line cannot be read there";
            }
            // The whole text is compared, so this test fixes the wording and the parentheses as
            // well as the line number.
            EXPECT_EQ(std::string(failure.what()),
                      "An error was encountered in parsing the Results Message. (" + expected + ")")
                << text;
        }
    }
}

}  // namespace
