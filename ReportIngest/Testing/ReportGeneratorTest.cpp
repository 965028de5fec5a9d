// The generator's messages and bundles read back as valid reports whose
// report numbers follow each other.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ReportIngest/Acceptance/ReportAcceptance.h"
#include "ReportIngest/Message/ReportedActionStatus.h"
#include "ReportIngest/Message/ResultsMessage.h"
#include "ReportIngest/Message/ResultsMessageErrors.h"
#include "ReportIngest/Message/ResultsMessageParser.h"
#include "ReportIngest/Message/StatisticalSamples.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "Sharewell/Compressed/ByteRangeReader.h"
#include "Sharewell/Compressed/CompressedFileReader.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/Files/WholeFiles.h"

namespace {

std::uint64_t ReadBigEndian64(const char* bytes) {
    std::uint64_t value = 0;
    // The cast matters for bytes above 127, which would otherwise be sign-extended and set all
    // higher bits of the value.
    for (int i = 0; i < 8; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// The records of a bundle, nested bundles opened in turn.
void CollectRecords(ConstData bytes, std::vector<std::string>& messages) {
    // Bytes without a known bundle tag are a message, which ends the recursion. Nested records are
    // thus appended in the order in which they stand.
    if (CompressedFileFormat::RecognizeTag(bytes) == CompressedFileFormat::Kind::Unknown) {
        messages.emplace_back(bytes.begin, bytes.size());
        return;
    }
    ByteRangeReader source(bytes);
    CompressedFileReader reader(source);
    while (reader.HasMore()) {
        char head[15];
        reader.ReadExactly(MutableData(head, sizeof(head)));
        EXPECT_EQ(std::string(head, 7), "PRFILE:");
        // The string gets its full length first, because ReadExactly fills existing room and does
        // not enlarge it.
        std::string record(ReadBigEndian64(head + 7), '\0');
        reader.ReadExactly(MutableData(record.data(), record.size()));
        CollectRecords(ConstData(record), messages);
    }
    // Called once HasMore has become false, when all records have been read.
    reader.VerifyEnd();
}

// Drops the requests and counts them, so a test can tell whether any resend was asked for.
class MemoryResendQueue : public ResendRequestSink {
public:
    void Push(ResendReportRequest) override { ++pushed; }
    std::size_t Size() override { return pushed; }
    std::size_t pushed = 0;
};

TEST(ReportGenerator, MessagesParseBackWithTheirContent) {
    ReportGeneratorOptions options;
    options.ComputerCount = 3;
    options.ActionSiteEpoch = "Thu, 01 Jan 2026 00:00:00 +0000";
    ReportGenerator generator(options);
    const std::vector<std::string> messages = generator.MakeRound(true);
    ASSERT_EQ(messages.size(), 3u);

    // Counted from the parsed messages alone and compared with the generator's own counts at the
    // end.
    GeneratedCounts parsed;
    for (std::uint32_t i = 0; i < messages.size(); ++i) {
        const ResultsMessage m = ParseResultsMessageText(messages[i]);
        EXPECT_EQ(m.ComputerID, options.FirstComputerID + i);
        // Only the part after the dot is kept: "1.4" reads as 4.
        EXPECT_EQ(m.Version, 4u);
        // The first report of each computer is a full refresh, so its range is 0 to 1.
        EXPECT_EQ(m.ReportSequenceRangeStart, 0u);
        EXPECT_EQ(m.ReportSequenceRangeEnd, 1u);
        EXPECT_EQ(m.ActionSiteEpoch, options.ActionSiteEpoch);
        EXPECT_EQ(m.ComputerName, "SIM-" + std::to_string(m.ComputerID));
        // Asks the generator for the date, as the local options still hold the unset one: the
        // constructor fills it in only in its own copy.
        EXPECT_EQ(m.Date.GetSeconds(), generator.GetOptions().Date.GetSeconds());
        for (const SiteSection& s : m.Sections) {
            parsed.PatchelEntries += s.PatchelEntries.size();
            if (s.Kind == SectionKind::ActionResults) {
                parsed.ActionRows += s.Rows.size();
                for (const ResultRow& row : s.Rows) {
                    const std::string status = row.Values.empty() ? std::string() : row.Values[0];
                    // This includes the generator's error rows, whose text is no status. They pass
                    // because IsFailure is handed on with them.
                    EXPECT_NO_THROW(ReportedActionStatus(status, row.IsFailure).ComputeState());
                }
            }
            if (s.Kind == SectionKind::RetrievedProperties) {
                // The parser must gather all lines of one ID into one row for this to match. By
                // default a computer has 3 reserved, 6 plain and 2 statistic rows and 3 from the
                // analysis: 14, or 42 for three computers.
                parsed.PropertyRows += s.Rows.size();
                for (const ResultRow& row : s.Rows) {
                    // Among the generated rows only statistics have a descriptor, from their "i"
                    // line.
                    if (row.Descriptor.empty()) continue;
                    ++parsed.StatisticRows;
                    // Comes from the "f" line, which the generator writes for statistics in full
                    // refreshes.
                    EXPECT_TRUE(row.IsStarting);
                    if (IsTimedDescriptor(row.Descriptor)) {
                        const TimedSample sample =
                            ParseTimedSample(row.Values.at(0), GetTimedSampleType(row.Descriptor));
                        EXPECT_EQ(sample.End - sample.Start, 3600.0);
                    } else {
                        EXPECT_NO_THROW(ConvertStatisticalValue(row.Values.at(0), row.Descriptor));
                    }
                }
            }
        }
    }
    const GeneratedCounts& made = generator.GetCounts();
    EXPECT_EQ(made.Messages, 3u);
    EXPECT_EQ(parsed.PatchelEntries, made.PatchelEntries);
    EXPECT_EQ(parsed.ActionRows, made.ActionRows);
    EXPECT_EQ(parsed.PropertyRows, made.PropertyRows);
    EXPECT_EQ(parsed.StatisticRows, made.StatisticRows);
    // Keeps the comparisons above from passing with nothing generated at all.
    EXPECT_GT(made.PatchelEntries, 0u);
}

// Feeding single bytes puts a break at every possible place, so the parser must carry its state
// across all of them and still match the bulk result.
TEST(ReportGenerator, FedByteByByteParsesTheSame) {
    ReportGeneratorOptions options;
    options.ComputerCount = 2;
    ReportGenerator generator(options);
    // The second round is regular, so report numbers go on to 2, and rows that only regular
    // reports have can occur.
    for (bool full : {true, false}) {
        for (const std::string& text : generator.MakeRound(full)) {
            const ResultsMessage bulk = ParseResultsMessageText(text);
            ResultsMessage single;
            ResultsMessageParser parser(single);
            for (char b : text) parser.Feed(b);
            ASSERT_TRUE(parser.IsComplete());
            // Asserted and not just expected, since the loop below indexes both lists by the same
            // number.
            ASSERT_EQ(single.Sections.size(), bulk.Sections.size());
            for (std::size_t i = 0; i < bulk.Sections.size(); ++i) {
                EXPECT_EQ(single.Sections[i].PatchelEntries, bulk.Sections[i].PatchelEntries);
                ASSERT_EQ(single.Sections[i].Rows.size(), bulk.Sections[i].Rows.size());
                for (std::size_t r = 0; r < bulk.Sections[i].Rows.size(); ++r) {
                    EXPECT_EQ(single.Sections[i].Rows[r].Values, bulk.Sections[i].Rows[r].Values);
                    EXPECT_EQ(single.Sections[i].Rows[r].Descriptor, bulk.Sections[i].Rows[r].Descriptor);
                }
            }
        }
    }
}

// Damaged messages either parse or raise one of the parser's own errors.
TEST(ReportGenerator, DamagedMessagesFailCleanly) {
    ReportGeneratorOptions options;
    options.ComputerCount = 1;
    options.PatchelsPerSite = 4;
    ReportGenerator generator(options);
    const std::string original = generator.MakeReport(0, true);
    // Mostly characters with a meaning in the format, such as separators and row flags, so that
    // edits hit the structure, plus the bytes 0 and 255.
    static constexpr char kBytes[] = {'\n', '\r', ':', '=', ' ', 'e', 'm',  'u',
                                      'f',  'i',  '(', ')', ',', '9', '\0', '\xff'};
    // A linear congruential generator with a fixed start: every run damages the messages in the
    // same way, and a failure can be repeated. The shift drops the low bits, which repeat after
    // short periods in such generators.
    std::uint64_t state = 12345;
    auto next = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::size_t>(state >> 33);
    };
    std::size_t parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = original;
        // One to three edits. Together they remove at most 24 bytes, far fewer than the message
        // has, so text.size() in the next line is never 0.
        for (int edits = 1 + static_cast<int>(next() % 3); edits > 0; --edits) {
            const std::size_t at = next() % text.size();
            switch (next() % 3) {
                case 0: text[at] = kBytes[next() % sizeof(kBytes)]; break;
                // Near the end fewer bytes may be left than asked for; erase then removes up to
                // the end.
                case 1: text.erase(at, 1 + next() % 8); break;
                default: text.insert(at, 1, kBytes[next() % sizeof(kBytes)]); break;
            }
        }
        try {
            // An exception of a type not caught below leaves the test body and fails the test,
            // which is how wrong errors are noticed.
            const ResultsMessage m = ParseResultsMessageText(text);
            ++parsed;
            for (const SiteSection& s : m.Sections) {
                for (const ResultRow& row : s.Rows) {
                    // A damaged message that still parses can carry a damaged status. Computing
                    // its state may fail on a number, but in no other way.
                    if (s.Kind == SectionKind::ActionResults) {
                        try {
                            ReportedActionStatus(row.Values.empty() ? std::string() : row.Values[0], row.IsFailure)
                                .ComputeState();
                        } catch (const NotANumeral&) {
                        } catch (const NumeralTooLarge&) {}
                    }
                    if (!row.Descriptor.empty() && !row.Values.empty()) {
                        // Sample values may fail with any DebuggableException, a wider choice than
                        // for the action status above.
                        try {
                            if (IsTimedDescriptor(row.Descriptor)) {
                                ParseTimedSample(row.Values[0], GetTimedSampleType(row.Descriptor));
                            } else {
                                ConvertStatisticalValue(row.Values[0], row.Descriptor);
                            }
                        } catch (const DebuggableException&) {}
                    }
                }
            }
        } catch (const ResultsMessageParseError&) {
        } catch (const UndeclaredPluralRowError&) {
        } catch (const NotANumeral&) {
        } catch (const NumeralTooLarge&) {}
    }
    // At least one damaged message must have parsed; otherwise the checks on rows inside the loop
    // would never have run.
    EXPECT_GT(parsed, 0u);
}

TEST(ReportGenerator, EveryVersionParses) {
    for (const char* version : {"1.2", "1.3", "1.4"}) {
        ReportGeneratorOptions options;
        options.ComputerCount = 1;
        options.MessageVersion = version;
        ReportGenerator generator(options);
        // A regular report as the computer's first, so the range is 1 to 1 and there is no
        // ComputerName line.
        EXPECT_NO_THROW(ParseResultsMessageText(generator.MakeReport(0, false))) << version;
    }
}

TEST(ReportGenerator, ConsecutiveReportsAreAcceptedWithoutResends) {
    ReportGeneratorOptions options;
    options.ComputerCount = 4;
    ReportGenerator generator(options);
    // The three rounds then send 2147483647, 2147483648 and 2147483649, so a comparison of signed
    // 32-bit numbers would see the second one go backwards.
    generator.SetLastReportNumber(3, 2147483646u);  // crosses into the upper half of the range

    // The map, the queue and the acceptor serve all three rounds, so each report is judged by the
    // numbers of those before it.
    ReportNumberMap numbers;
    MemoryResendQueue queue;
    ReportAcceptor acceptor(numbers, "", "http://root", queue, false);
    // The full refresh comes first: its range starts at 0, so even computer 3, which begins at a
    // high number, leaves no gap to ask about.
    for (bool full : {true, false, false}) {
        for (const std::string& text : generator.MakeRound(full)) {
            ResultsMessage m = ParseResultsMessageText(text);
            EXPECT_TRUE(acceptor.AcceptReport(m)) << m.ComputerID;
        }
    }
    EXPECT_EQ(queue.pushed, 0u);
    // Computer 0 started from 0 and sent one report in each of the three rounds.
    EXPECT_EQ(numbers.at(generator.ComputerID(0)), 3u);
    EXPECT_EQ(numbers.at(generator.ComputerID(3)), 2147483649u);
}

TEST(ReportGenerator, BundlesHoldTheMessages) {
    ReportGeneratorOptions options;
    options.ComputerCount = 5;
    ReportGenerator generator(options);
    const std::vector<std::string> messages = generator.MakeRound(true);

    for (bool deflated : {true, false}) {
        std::vector<std::string> back;
        CollectRecords(ConstData(MakeReportBundle(messages, deflated)), back);
        EXPECT_EQ(back, messages);
    }

    // A bundle inside a bundle, beside a plain message.
    const std::vector<std::string> outer = {messages[0], MakeReportBundle({messages[1], messages[2]}, false),
                                            MakeReportBundle({messages[3], messages[4]})};
    std::vector<std::string> back;
    CollectRecords(ConstData(MakeReportBundle(outer)), back);
    EXPECT_EQ(back, messages);
    for (const std::string& text : back) EXPECT_NO_THROW(ParseResultsMessageText(text));
}

// A suite of its own, because GoogleTest does not let tests with different fixture classes share a
// suite name.
class ReportGeneratorFiles : public TestFolder {};

TEST_F(ReportGeneratorFiles, PlainFilesAndBundleFile) {
    ReportGeneratorOptions options;
    options.ComputerCount = 3;
    ReportGenerator generator(options);
    const std::vector<std::string> messages = generator.MakeRound(true);

    // Three files take the numbers 2A, 2B and 2C, which leaves 2D as the next one. The bundle
    // further down uses it as its name.
    EXPECT_EQ(WritePlainReportFiles(Location(), messages, 0x2A), 0x2Du);
    const FileLocation first = FileLocation::FileLocationJoin(Location(), "000000000000002A");
    EXPECT_EQ(ReadFileToString(first), messages[0]);
    // The name used while writing must be gone after the move.
    EXPECT_FALSE(Exists("_000000000000002A"));
    EXPECT_TRUE(Exists("000000000000002C"));

    const FileLocation bundle = FileLocation::FileLocationJoin(Location(), "000000000000002D");
    WriteReportBundleFile(bundle, messages);
    const std::string bytes = ReadFileToString(bundle);
    std::vector<std::string> back;
    // Reads the file writer's output with the same helper as the bundles made in memory, so both
    // must follow one format. The named string keeps the bytes alive while they are read.
    CollectRecords(ConstData(bytes), back);
    EXPECT_EQ(back, messages);
}

}  // namespace

namespace {

// A report of a real action site: its URL and version, the actions named,
// each fixed, and the reserved properties under the site's own IDs.
TEST(ReportGenerator, ReportsTheActionsAndPropertiesOfAGivenActionSite) {
    ReportGeneratorOptions options;
    options.ComputerCount = 1;
    options.ActionSiteURL = "http://root.test:52311/cgi-bin/vngather.exe/actionsite";
    options.ActionSiteVersion = 7;
    // With no content sites there are no Patchel and no analysis sections, so only the two
    // action-site sections remain.
    options.Sites.clear();
    options.ActionIDs = {41, 57};
    options.ActionsFixed = true;
    options.ComputerNameRow = 12;
    // 0 leaves the administrators out, so just the name and relay rows are expected below.
    options.AdministratorsRow = 0;
    options.RelayRow = 15;
    options.PropertiesPerComputer = 0;
    options.StatisticsPerComputer = 0;
    ReportGenerator generator(options);
    const ResultsMessage m = ParseResultsMessageText(generator.MakeReport(0, true));
    ASSERT_EQ(m.Sections.size(), 2u);
    for (const SiteSection& section : m.Sections) {
        EXPECT_EQ(section.SiteURL, options.ActionSiteURL);
        EXPECT_EQ(section.SiteVersion, 7u);
    }
    const SiteSection& actions = m.Sections[0];
    ASSERT_EQ(actions.Kind, SectionKind::ActionResults);
    ASSERT_EQ(actions.Rows.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(actions.Rows[i].ID, options.ActionIDs[i]);
        EXPECT_EQ(ReportedActionStatus(actions.Rows[i].Values.at(0), false).ComputeState(), 3) << "Fixed";
    }
    const SiteSection& properties = m.Sections[1];
    ASSERT_EQ(properties.Kind, SectionKind::RetrievedProperties);
    ASSERT_EQ(properties.Rows.size(), 2u);
    EXPECT_EQ(properties.Rows[0].ID, 12u);
    EXPECT_EQ(properties.Rows[0].Values, std::vector<std::string>{"SIM-1000"});
    EXPECT_EQ(properties.Rows[1].ID, 15u);
    EXPECT_EQ(generator.GetCounts().ActionRows, 2u);
    EXPECT_EQ(generator.GetCounts().PropertyRows, 2u);
}

// A content site given with its own Patchel and analysis IDs: its Patchel
// section names the site and carries one entry of each of those IDs, and
// each analysis has a section of its own (its ID the context), whatever
// PatchelsPerSite and AnalysesPerSite say; without IDs the site has
// 1..PatchelsPerSite and analyses from 100.
TEST(ReportGenerator, ReportsTheGivenPatchelsOfAContentSite) {
    // given and analyses go into the site; reported and contexts are what must come back.
    struct Case {
        std::vector<std::uint32_t> given;
        std::vector<std::uint32_t> reported;
        std::vector<std::uint32_t> analyses;
        std::vector<std::uint32_t> contexts;
    };
    // PatchelsPerSite is 2 and AnalysesPerSite 1 in both cases. The first case must ignore them in
    // favour of its own IDs; the second, with empty lists, gets 1, 2 and the single analysis 100.
    for (const Case& test : {Case{{3, 8, 40}, {3, 8, 40}, {100, 7}, {100, 7}}, Case{{}, {1, 2}, {}, {100}}}) {
        ReportGeneratorOptions options;
        options.ComputerCount = 1;
        options.PatchelsPerSite = 2;
        options.AnalysesPerSite = 1;
        options.Sites = {{"DemoContent", 4, "http://content.test/sites/DemoContent", test.given, test.analyses}};
        ReportGenerator generator(options);
        const ResultsMessage m = ParseResultsMessageText(generator.MakeReport(0, true));
        std::vector<std::uint32_t> ids;
        std::vector<std::uint32_t> contexts;
        for (const SiteSection& section : m.Sections) {
            // A nonzero context marks an analysis section. The analysis IDs used in these cases
            // must therefore not be 0.
            if (section.PatchelContext != 0) {
                EXPECT_EQ(section.SiteURL, "http://content.test/sites/DemoContent");
                contexts.push_back(section.PatchelContext);
                continue;
            }
            // Skips the action-site sections, which the default options still produce.
            if (section.Kind != SectionKind::PatchelResults) continue;
            EXPECT_EQ(section.SiteName, "DemoContent");
            EXPECT_EQ(section.SiteVersion, 4u);
            EXPECT_EQ(section.SiteURL, "http://content.test/sites/DemoContent");
            for (const PatchelEntry& entry : section.PatchelEntries) ids.push_back(entry.PatchelID);
        }
        EXPECT_EQ(ids, test.reported);
        // The order counts too: 100 before 7 shows that the IDs are reported as given and not
        // sorted.
        EXPECT_EQ(contexts, test.contexts);
        EXPECT_EQ(generator.GetCounts().PatchelEntries, test.reported.size());
    }
}

}  // namespace
