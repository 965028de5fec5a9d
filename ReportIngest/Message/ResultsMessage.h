#pragma once
// One parsed Results Message: the report an agent sends about one computer.
// The text format and the parser are in ResultsMessageParser.h; building a
// ResultsMessage from a reader parses it whole or raises.

#include <cstdint>
#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Time/Instant.h"

// How a section's body is read and what its rows mean. The numbers are part
// of the format's model and are kept.
enum class SectionKind : std::uint8_t {
    PatchelResults = 0,
    ActionResults = 1,
    RetrievedProperties = 2,
    Unknown = 3,
};

// Patchel entry statuses, by the sign that starts the line.
inline constexpr std::uint32_t kPatchelStatusEqual = 0;  // "="
inline constexpr std::uint32_t kPatchelStatusBang = 1;   // "!"
inline constexpr std::uint32_t kPatchelStatusPlus = 2;   // "+"
inline constexpr std::uint32_t kPatchelStatusMinus = 3;  // "-"

struct PatchelEntry {
    std::uint32_t Status = 0;
    std::uint32_t PatchelID = 0;

    bool operator==(const PatchelEntry&) const = default;
};

// The lines of one row ID: a single, plural, failed, unchanged or
// statistical result.
struct ResultRow {
    std::string Descriptor;           // from an "i" line
    std::vector<std::string> Values;  // raw bytes, neither trimmed nor unescaped
    std::uint32_t ID = 0;
    bool IsFailure = false;
    bool IsPlural = false;
    bool IsUnchanged = false;
    bool IsStarting = false;

    // Appends a value. A second value of a row that was not declared plural
    // makes a failure row plural and raises UndeclaredPluralRowError otherwise.
    void AddValue(std::string value);
};

struct SiteSection {
    std::string SiteName;
    std::uint32_t SiteVersion = 0;
    std::string EvalCycleBegan;
    std::string EvalCycleEnded;
    SectionKind Kind = SectionKind::Unknown;
    std::string SiteURL;
    std::uint32_t PatchelContext = 0;  // 0 when absent
    std::vector<PatchelEntry> PatchelEntries;
    std::vector<ResultRow> Rows;
};

class ResultsMessage {
public:
    // An empty message: Date now, numbers 0, texts and sections empty.
    ResultsMessage();
    // Builds the message from a reader: ResultsMessage() and Parse.
    explicit ResultsMessage(DataReader& reader);

    // Parses everything the reader holds into this message. Raises the
    // parser's exceptions (ResultsMessageErrors.h, NotANumeral,
    // NumeralTooLarge); a message is all or nothing.
    void Parse(DataReader& reader);

    // Report numbers are unsigned 32-bit values on the wire and in the
    // per-computer map. The fields are public: the acceptance checks adjust
    // ReportSequenceRangeEnd in place.
    std::uint32_t ComputerID = 0;
    std::uint32_t UserID = 0;
    std::uint32_t ReportSequenceRangeStart = 0;
    std::uint32_t ReportSequenceRangeEnd = 0;
    Instant Date;
    std::string ActionSiteEpoch;
    std::string ComputerName;
    std::vector<SiteSection> Sections;
    // 2, 3 or 4 for "1.2", "1.3", "1.4"; 0 until parsed.
    std::uint32_t Version = 0;
};

// Parses a message held in memory (for tests, tools and the generator's
// self-check).
ResultsMessage ParseResultsMessageText(ConstData text);
