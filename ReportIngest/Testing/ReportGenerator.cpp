/*
 * Builds the text of simulated reports section by section and packs finished messages into buffer
 * files or bundles. For each computer, MakeReport takes the next report number and lets the Append
 * methods add the header and the sections to one string, each closed by a "===" line. Report
 * numbers are kept per computer, but the random state and the counts are shared, so a report's
 * content depends on the calls made before it. The free functions take finished messages and treat
 * them as plain bytes.
 */
#include "ReportIngest/Testing/ReportGenerator.h"

#include <utility>

#include "Sharewell/Compressed/CompressedFileFormat.h"
#include "Sharewell/Compressed/CompressedFileWriter.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Pipeline/ChecksumReceiver.h"
#include "Sharewell/Pipeline/ZlibFilter.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"

namespace {

constexpr char kRecordTag[] = "PRFILE:";
// Leaves out the terminating null, so 7 bytes are written and not 8.
constexpr std::size_t kRecordTagSize = sizeof(kRecordTag) - 1;

// The value goes in as it is. A line break inside it would end the line early, so callers pass
// single-line text.
void AppendLine(std::string& text, std::string_view name, std::string_view value) {
    text.append(name);
    text += ": ";
    text.append(value);
    text += '\n';
}

// Writes the ID, its flags, a colon and, if there is a value, a space and the value: 2 with "m"
// and no value gives "2m:", 1 with "SIM-1000" gives "1: SIM-1000".
void AppendRow(std::string& text, std::uint32_t id, std::string_view flags, std::string_view value) {
    text += std::to_string(id);
    text.append(flags);
    text += ':';
    if (!value.empty()) {
        text += ' ';
        text.append(value);
    }
    text += '\n';
}

// Shifting puts the highest byte first on every machine: 258 becomes six zero bytes, then 1 and 2.
void AppendBigEndian64(std::string& text, std::uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8) text += static_cast<char>((value >> shift) & 0xFF);
}

std::string ComputerName(std::uint32_t computerID) { return "SIM-" + std::to_string(computerID); }

}  // namespace

// Members are initialized in the order of their declaration, options_ first. The others read
// options_ and not the parameter, which has been moved from by then.
ReportGenerator::ReportGenerator(ReportGeneratorOptions options)
    : options_(std::move(options)),
      lastReport_(options_.ComputerCount, 0),
      state_(0x9E3779B97F4A7C15ULL ^ options_.Seed) {
    // The time is fixed once here, so all reports of one generator carry the same date.
    if (options_.Date == Instant()) options_.Date = GetCurrentInstant();
}

// Every call advances state_, so one more or one fewer call anywhere changes all values drawn
// after it. The result is the upper half of the mixed 64 bits.
std::uint32_t ReportGenerator::Random() {
    // splitmix64: a fixed sequence per seed, so runs are repeatable.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

std::string ReportGenerator::MakeReport(std::uint32_t index, bool fullRefresh) {
    // at() throws on an index out of range before anything has changed, which lets the next line
    // index without a check. After 4294967295 the number wraps to 0.
    const std::uint32_t number = lastReport_.at(index) + 1u;
    lastReport_[index] = number;
    std::string text;
    text.reserve(4096);
    // After report 4, a full refresh gets the range 0 to 5 and a regular report 5 to 5. Both use
    // up number 5.
    AppendHeader(text, index, fullRefresh ? 0 : number, number, fullRefresh);
    AppendPatchelSections(text, index);
    AppendActionSection(text, index);
    AppendActionSiteProperties(text, index, fullRefresh);
    AppendAnalysisSections(text, index);
    ++counts_.Messages;
    return text;
}

std::vector<std::string> ReportGenerator::MakeRound(bool fullRefresh) {
    std::vector<std::string> messages;
    messages.reserve(options_.ComputerCount);
    for (std::uint32_t i = 0; i < options_.ComputerCount; ++i) messages.push_back(MakeReport(i, fullRefresh));
    return messages;
}

void ReportGenerator::AppendHeader(std::string& text, std::uint32_t index, std::uint32_t start, std::uint32_t end,
                                   bool full) {
    AppendLine(text, "ResultsMessageVersion", options_.MessageVersion);
    AppendLine(text, "ComputerID", std::to_string(ComputerID(index)));
    // The name line appears in full refreshes only. It comes from the same function as the name
    // row in the properties, so the two agree.
    if (full) AppendLine(text, "ComputerName", ComputerName(ComputerID(index)));
    AppendLine(text, "Date", FormatInstant(options_.Date, 0));
    if (!options_.ActionSiteEpoch.empty()) AppendLine(text, "ActionSiteEpoch", options_.ActionSiteEpoch);
    AppendLine(text, "ReportSequenceRangeStart", std::to_string(start));
    AppendLine(text, "ReportSequenceRangeEnd", std::to_string(end));
    text += "===\n";
}

void ReportGenerator::AppendPatchelSections(std::string& text, std::uint32_t) {
    static constexpr char kSigns[] = {'+', '-', '=', '!'};
    const std::string evaluated = FormatInstant(options_.Date, 0);
    for (const GeneratedSite& site : options_.Sites) {
        AppendLine(text, "SiteName", site.Name);
        AppendLine(text, "SiteVersion", std::to_string(site.Version));
        AppendLine(text, "SiteType", "Patchel");
        AppendLine(text, "SiteURL", site.URL);
        AppendLine(text, "EvalCycleBegan", evaluated);
        AppendLine(text, "EvalCycleEnded", evaluated);
        // The blank line ends the section's own lines; what follows are its entries.
        text += '\n';
        // A copy, so the default IDs can be filled in without changing the options for later
        // reports.
        std::vector<std::uint32_t> ids = site.PatchelIDs;
        if (ids.empty())
            for (std::uint32_t id = 1; id <= options_.PatchelsPerSite; ++id) ids.push_back(id);
        for (const std::uint32_t id : ids) {
            // One sign is drawn for each ID, giving entries such as "+17". The signs are all that
            // differs between computers here.
            text += kSigns[Random() % 4];
            text += std::to_string(id);
            text += '\n';
            ++counts_.PatchelEntries;
        }
        text += "===\n";
    }
}

void ReportGenerator::AppendActionSection(std::string& text, std::uint32_t) {
    std::vector<std::uint32_t> ids = options_.ActionIDs;
    if (ids.empty()) {
        for (std::uint32_t k = 0; k < options_.ActionsPerComputer; ++k) ids.push_back(10 + k);
    }
    // With no IDs given and ActionsPerComputer 0, the whole section is left out, not written
    // empty.
    if (ids.empty()) return;
    AppendLine(text, "SiteName", "ActionSite");
    AppendLine(text, "SiteVersion", std::to_string(options_.ActionSiteVersion));
    AppendLine(text, "SiteSubType", "ActionResults");
    AppendLine(text, "SiteURL", options_.ActionSiteURL);
    text += '\n';
    const std::int64_t now = options_.Date.GetSeconds();
    // The two times lie 600 and 60 seconds before the report: for a report at 1000000 they are
    // 999400 and 999940.
    const std::string times = ":ast=" + std::to_string(now - 600) + ":lat=" + std::to_string(now - 60);
    for (const std::uint32_t id : ids) {
        // Drawn even when ActionsFixed makes no use of it, so the setting does not shift the
        // random values of the sections that follow.
        const std::uint32_t pick = Random();
        if (options_.ActionsFixed) {
            AppendRow(text, id, "", ":ac=0:fac=1:al=0" + times + ":act=0:relevant=False:notexpired=True");
        } else if (pick % 16 == 0) {
            AppendRow(text, id, "e", "Action status could not be read");
        } else {
            // One drawn number supplies all fields through different shifts. For 913: ac is 913 %
            // 7 = 3, fac 114 % 2 = 0, al 57 % 5 = 2, act 7 % 2 = 1, relevant 3 % 2 = 1, hence
            // True. As 913 >> 9 is 1, no constraint is added.
            std::string status = ":ac=" + std::to_string(pick % 7) + ":fac=" + std::to_string((pick >> 3) % 2) +
                                 ":al=" + std::to_string((pick >> 4) % 5) + times +
                                 ":act=" + std::to_string((pick >> 7) % 2) +
                                 ":relevant=" + (((pick >> 8) % 2) ? "True" : "False") + ":notexpired=True";
            if ((pick >> 9) % 8 == 0) status += ":constrained=1:constraint=" + std::to_string((pick >> 12) % 10);
            AppendRow(text, id, "", status);
        }
        ++counts_.ActionRows;
    }
    text += "===\n";
}

void ReportGenerator::AppendActionSiteProperties(std::string& text, std::uint32_t index, bool full) {
    AppendLine(text, "SiteName", "ActionSite");
    AppendLine(text, "SiteVersion", std::to_string(options_.ActionSiteVersion));
    AppendLine(text, "SiteSubType", "RetrievedProperties");
    AppendLine(text, "SiteURL", options_.ActionSiteURL);
    text += '\n';
    const std::uint32_t computer = ComputerID(index);

    // A row ID of 0 leaves the property out, along with its count. The same holds for the next
    // two.
    if (options_.ComputerNameRow != 0) {
        AppendRow(text, options_.ComputerNameRow, "", ComputerName(computer));
        ++counts_.PropertyRows;
    }
    if (options_.AdministratorsRow != 0) {
        // The "m" row announces that several values may follow under the same ID, so it has to
        // come first. However many administrators there are, even none, this counts as one
        // property row.
        AppendRow(text, options_.AdministratorsRow, "m", "");
        for (const std::string& administrator : options_.Administrators) {
            AppendRow(text, options_.AdministratorsRow, "", administrator);
        }
        ++counts_.PropertyRows;
    }
    if (options_.RelayRow != 0) {
        // Indexes 0, 10, 20 and so on are relays.
        AppendRow(text, options_.RelayRow, "", index % 10 == 0 ? "Yes" : "No");
        ++counts_.PropertyRows;
    }

    // IDs run from 10 upwards, so up to 490 plain rows stay clear of the statistics, which start
    // at 500.
    for (std::uint32_t k = 0; k < options_.PropertiesPerComputer; ++k) {
        const std::uint32_t id = kGeneratedFirstPlainPropertyRow + k;
        const std::uint32_t pick = Random();
        // The kind of row goes by position: single value, several values, a value that may be
        // replaced by a "u" row, error. The default of six gives two each of the first two kinds
        // and one each of the others.
        switch (k % 4) {
            case 0:
                AppendRow(text, id, "", "value " + std::to_string(pick % 1000) + " of " + std::to_string(computer));
                break;
            case 1:
                AppendRow(text, id, "m", "");
                // The values are percent-escaped, %20 for a space and %25 for the percent sign
                // itself.
                AppendRow(text, id, "", "first%20value");
                AppendRow(text, id, "", "second%25value");
                break;
            case 2:
                // A "u" row carries no value, so it is written only in regular reports. A full
                // refresh always gives the number.
                if (!full && pick % 2 == 0) {
                    AppendRow(text, id, "u", "");
                } else {
                    AppendRow(text, id, "", std::to_string(pick));
                }
                break;
            default: AppendRow(text, id, "e", "Singular expression refers to nonexistent object."); break;
        }
        ++counts_.PropertyRows;
    }

    const std::string rangeEnd = FormatInstant(options_.Date, 0);
    // Timed samples cover the hour before the report, a span of 3600 seconds that a test can
    // check.
    const std::string rangeStart = FormatInstant(options_.Date - TimeInterval::Hours(1), 0);
    for (std::uint32_t k = 0; k < options_.StatisticsPerComputer; ++k) {
        const std::uint32_t id = kGeneratedFirstStatisticRow + k;
        const std::uint32_t pick = Random();
        if (k % 2 == 0) {
            // The "i" row names the type and comes before the value. A full refresh puts an "f"
            // row between them, so a statistic takes two or three lines but is counted once.
            AppendRow(text, id, "i", "integer");
            if (full) AppendRow(text, id, "f", "");
            AppendRow(text, id, "", std::to_string(pick % 100000));
        } else {
            AppendRow(text, id, "i", "timed( time range, floating point )");
            if (full) AppendRow(text, id, "f", "");
            AppendRow(text, id, "",
                      "( " + rangeStart + " to " + rangeEnd + " ), " + std::to_string(pick % 1000) + ".25");
        }
        ++counts_.PropertyRows;
        ++counts_.StatisticRows;
    }
    text += "===\n";
}

void ReportGenerator::AppendAnalysisSections(std::string& text, std::uint32_t) {
    for (const GeneratedSite& site : options_.Sites) {
        std::vector<std::uint32_t> analyses = site.AnalysisIDs;
        // Without given IDs the analyses are numbered from 100: AnalysesPerSite 2 gives 100 and
        // 101. An analysis gets a section of its own, with its ID as PatchelContext.
        if (analyses.empty())
            for (std::uint32_t a = 0; a < options_.AnalysesPerSite; ++a) analyses.push_back(100 + a);
        for (const std::uint32_t analysis : analyses) {
            AppendLine(text, "SiteName", site.Name);
            AppendLine(text, "SiteVersion", std::to_string(site.Version));
            AppendLine(text, "SiteURL", site.URL);
            AppendLine(text, "PatchelContext", std::to_string(analysis));
            text += '\n';
            for (std::uint32_t p = 1; p <= options_.PropertiesPerAnalysis; ++p) {
                // Every fifth property is an error row, which draws no random number. The default
                // of three properties never gets that far.
                if (p % 5 == 0) {
                    AppendRow(text, p, "e", "The operator \"size\" is not defined.");
                } else {
                    AppendRow(text, p, "", "result " + std::to_string(Random() % 100));
                }
                ++counts_.PropertyRows;
            }
            text += "===\n";
        }
    }
}

std::string FormatBufferFileName(std::uint64_t fileNumber) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name(16, '0');
    // Fills the digits from the right: 0x2A becomes fourteen zeros and "2A". All 64 bits fit, and
    // the fixed width makes the order of names the order of numbers.
    for (int i = 15; i >= 0; --i) {
        name[static_cast<std::size_t>(i)] = kHex[fileNumber & 0xF];
        fileNumber >>= 4;
    }
    return name;
}

std::uint64_t WritePlainReportFiles(const FileLocation& directory, const std::vector<std::string>& messages,
                                    std::uint64_t firstFileNumber) {
    std::uint64_t number = firstFileNumber;
    for (const std::string& message : messages) {
        const std::string name = FormatBufferFileName(number++);
        // The final name appears only once the content is complete, so a reader that skips names
        // starting with "_" never meets a half-written file.
        const FileLocation pending = FileLocation::FileLocationJoin(directory, ("_" + name).c_str());
        WriteBytesToFile(ConstData(message), pending);
        MoveFileNew(pending, FileLocation::FileLocationJoin(directory, name.c_str()));
    }
    // For no messages this is firstFileNumber itself.
    return number;
}

namespace {

std::string BundlePayload(const std::vector<std::string>& records) {
    std::string payload;
    for (const std::string& record : records) {
        payload.append(kRecordTag, kRecordTagSize);
        AppendBigEndian64(payload, record.size());
        payload += record;
    }
    return payload;
}

}  // namespace

std::string MakeReportBundle(const std::vector<std::string>& records, bool deflated) {
    using namespace CompressedFileFormat;
    const std::string payload = BundlePayload(records);
    std::string bundle;
    const ConstData tag = TagOf(deflated ? Kind::Deflated : Kind::Stored);
    bundle.append(tag.begin, tag.size());
    char checksum[kChecksumSize];
    // The checksum is taken over the payload before deflating and stands in front of it, so it is
    // the same for deflated and stored bundles.
    EncodeBigEndian32(ChecksumReceiver::Compute(ConstData(payload)), checksum);
    bundle.append(checksum, kChecksumSize);
    if (!deflated) return bundle + payload;

    ZlibFilter deflater(ZlibFilter::kDeflate);
    char output[16384];
    ConstData input(payload);
    while (!input.empty()) {
        MutableData room(output, sizeof(output));
        // Filter moves input past what it has taken and room.begin past what it has written, so
        // room.begin - output is the number of bytes to keep.
        deflater.Filter(input, room);
        bundle.append(output, static_cast<std::size_t>(room.begin - output));
    }
    // What the deflater still holds may need more than one buffer, so Finish is called until it
    // reports the end; the last turn's output counts too. For an empty payload this loop does all
    // the deflating.
    for (bool finished = false; !finished;) {
        MutableData room(output, sizeof(output));
        finished = deflater.Finish(room);
        bundle.append(output, static_cast<std::size_t>(room.begin - output));
    }
    return bundle;
}

// Writes the same records as MakeReportBundle, but passes them piece by piece to the writer and
// does not build the payload in memory.
void WriteReportBundleFile(const FileLocation& file, const std::vector<std::string>& records, bool deflated) {
    CompressedFileWriter writer(file,
                                deflated ? CompressedFileWriter::Mode::Deflated : CompressedFileWriter::Mode::Stored);
    char length[8];
    for (const std::string& record : records) {
        writer.Receive(ConstData(kRecordTag, kRecordTagSize));
        std::uint64_t size = record.size();
        // Fills the length from its last byte, so the highest byte ends up first.
        for (int i = 7; i >= 0; --i) {
            length[i] = static_cast<char>(size & 0xFF);
            size >>= 8;
        }
        writer.Receive(ConstData(length, sizeof(length)));
        writer.Receive(ConstData(record));
    }
    writer.End();
    writer.Close();
}
