/*
 * Turns the bytes of a Results Message into the fields, sections and rows of a ResultsMessage. The
 * byte form of Feed is the state machine: it gathers a line's name and value in buffers and hands
 * them to a handler at the LF. The block form appends long runs straight to those buffers and
 * leaves the bytes that matter to the byte form, so both end alike. The handlers write through
 * pointers into the message that BeginSection renews. A bad number or row mark throws, while a
 * section closed without its required fields only sets error_, so completeness must be asked for
 * after the last byte.
 */
#include "ReportIngest/Message/ResultsMessageParser.h"

#include <string_view>

#include "ReportIngest/Message/ResultsMessageErrors.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Time/TimeErrors.h"
#include "Sharewell/Time/TimeParser.h"

namespace {

constexpr char kLF = '\n';
constexpr char kCR = '\r';

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// The result is a view into the caller's buffer, so it must be used before that buffer is cleared.
// Text of blanks alone gives an empty view.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool NameIs(std::string_view name, std::string_view wanted) { return EqualsIgnoringCase(name, wanted); }

// An empty text or one that is no numeral raises NotANumeral, and a value above 4294967295 raises
// NumeralTooLarge. Nothing here catches them, so they leave Feed as they are.
std::uint32_t Numeral(std::string_view text) { return ParseUInt32Numeral(ConstData(text)); }

bool Contains(std::string_view text, char letter) { return text.find(letter) != std::string_view::npos; }

}  // namespace

ResultsMessageParser::ResultsMessageParser(ResultsMessage& message) : message_(message) {}

ResultsMessageParser::~ResultsMessageParser() = default;

bool ResultsMessageParser::AppendAndCheckSeparator(std::string& buffer, char byte) {
    // Only the first three bytes count, so a line is a separator from its third '=' on, whatever
    // follows.
    buffer.push_back(byte);
    return buffer.size() >= 3 && buffer[0] == '=' && buffer[1] == '=' && buffer[2] == '=';
}

bool ResultsMessageParser::IsComplete() const {
    // AfterSeparator is accepted as well as SectionStart, so a last "===" needs no LF. A version_
    // of 0 means that no version line was read.
    return computerIDSeen_ && !error_ && version_ != 0 && (state_ == SectionStart || state_ == AfterSeparator);
}

std::string* ResultsMessageParser::ValueBuffer() {
    // In these states a colon is plain data and no separator can begin. The block form of Feed
    // relies on that when it skips the checks on each byte.
    switch (state_) {
        case HeaderValue:
        case SectionFieldValue: return &lineValue_;
        case RowValue: return &rowValue_;
        default: return nullptr;
    }
}

std::string* ResultsMessageParser::LineBuffer() {
    // SectionStart, AfterSeparator and AfterRowColon yield none: there a byte can change the state
    // or is dropped unstored, so they go byte by byte.
    switch (state_) {
        case HeaderName:
        case SectionFieldName: return &lineName_;
        case PatchelBody: return &patchelLine_;
        case RowName: return &rowName_;
        case IgnoredBody: return &ignoredLine_;
        default: return nullptr;
    }
}

void ResultsMessageParser::Feed(ConstData bytes) {
    const char* p = bytes.begin;
    while (p != bytes.end) {
        // A run stops at LF or CR, the two bytes with a meaning inside a value. The stopping byte
        // is left for the byte form below, which ends the line or drops the CR.
        if (std::string* buffer = ValueBuffer()) {
            const char* run = p;
            while (run != bytes.end && *run != kLF && *run != kCR) ++run;
            buffer->append(p, run);
            p = run;
            if (p == bytes.end) break;
        } else if (std::string* line = LineBuffer();
                   line != nullptr && line->size() >= 3 && line->compare(0, 3, "===") != 0) {
            // Past its third byte a line that did not begin "===" can no
            // longer become a separator: the bytes up to the next one with a
            // meaning in this state are appended at once, so that a message
            // built of a few very long lines costs no more than its length.
            const bool colonEnds = state_ != PatchelBody && state_ != IgnoredBody;
            // A colon stops the run only where it splits name from value. With "SiteName: a",
            // "Sit" comes in byte by byte, "eName" as one run, and the colon through the byte
            // form.
            const char* run = p;
            while (run != bytes.end && *run != kLF && *run != kCR && !(colonEnds && *run == ':')) ++run;
            line->append(p, run);
            p = run;
            if (p == bytes.end) break;
        }
        Feed(*p++);
    }
}

// A handler runs before the buffers are cleared and the state moves on, because it reads those
// buffers. If it throws, the machine stays on the failing line and linesRead_ does not count it.
void ResultsMessageParser::Feed(char b) {
    switch (state_) {
        case HeaderName:
            if (b == kLF) {
                // A line without a colon, empty or not, is dropped without an error.
                lineName_.clear();
            } else if (b == kCR) {
            } else if (b == ':') {
                state_ = HeaderValue;
            } else if (AppendAndCheckSeparator(lineName_, b)) {
                lineName_.clear();
                state_ = AfterSeparator;
            }
            break;

        case HeaderValue:
            if (b == kLF) {
                HandleHeaderField();
                lineName_.clear();
                lineValue_.clear();
                state_ = HeaderName;
            } else if (b != kCR) {
                lineValue_.push_back(b);
            }
            break;

        case SectionStart:
            // Empty lines, blanks and stray colons open no section, so a message may end with them
            // and still be complete.
            if (b == kLF || b == kCR || b == ' ' || b == '\t' || b == ':') break;
            // The first other byte opens a section, even a '='. A second separator line right
            // after the first thus opens a section with no fields, which EndSection marks as
            // failed.
            BeginSection();
            lineName_.push_back(b);
            state_ = SectionFieldName;
            break;

        case SectionFieldName:
            if (b == kLF) {
                // The empty line ends the fields. A line holding just a CR counts as empty too,
                // because the CR was never stored.
                if (lineName_.empty()) {
                    switch (currentKind_) {
                        case SectionKind::PatchelResults: state_ = PatchelBody; break;
                        case SectionKind::ActionResults:
                        case SectionKind::RetrievedProperties: state_ = RowName; break;
                        case SectionKind::Unknown: state_ = IgnoredBody; break;
                    }
                } else {
                    lineName_.clear();
                }
            } else if (b == kCR) {
            } else if (b == ':') {
                state_ = SectionFieldValue;
            } else if (AppendAndCheckSeparator(lineName_, b)) {
                lineName_.clear();
                EndSection();
                state_ = AfterSeparator;
            }
            break;

        case SectionFieldValue:
            if (b == kLF) {
                HandleSectionField();
                lineName_.clear();
                lineValue_.clear();
                state_ = SectionFieldName;
            } else if (b != kCR) {
                lineValue_.push_back(b);
            }
            break;

        case PatchelBody:
            if (b == kLF) {
                HandlePatchelLine();
                patchelLine_.clear();
            } else if (b == kCR) {
            } else if (AppendAndCheckSeparator(patchelLine_, b)) {
                patchelLine_.clear();
                EndSection();
                state_ = AfterSeparator;
            }
            break;

        case RowName:
            if (b == kLF) {
                rowName_.clear();
            } else if (b == kCR) {
            } else if (b == ':') {
                state_ = AfterRowColon;
            } else if (AppendAndCheckSeparator(rowName_, b)) {
                rowName_.clear();
                EndSection();
                state_ = AfterSeparator;
            }
            break;

        case RowValue:
            if (b == kLF) {
                HandleRowLine();
                rowName_.clear();
                rowValue_.clear();
                state_ = RowName;
            } else if (b != kCR) {
                rowValue_.push_back(b);
            }
            break;

        case IgnoredBody:
            if (b == kLF) {
                ignoredLine_.clear();
            } else if (b == kCR) {
            } else if (AppendAndCheckSeparator(ignoredLine_, b)) {
                // EndSection is not called here, so a section of unknown kind that has a body is
                // skipped without setting error_, whatever fields it lacks.
                ignoredLine_.clear();
                state_ = AfterSeparator;
            }
            break;

        case AfterSeparator:
            if (b == kLF) state_ = SectionStart;
            break;

        case AfterRowColon:
            if (b == kLF) {
                rowValue_.clear();
                // A name with nothing after its colon is still a row line, with an empty value;
                // marks such as "12u:" arrive this way.
                HandleRowLine();
                rowName_.clear();
                rowValue_.clear();
                state_ = RowName;
            } else if (b == ' ') {
                // One blank after the colon is dropped, so "5:  a" gives " a". Bytes before that
                // blank are dropped as well: "5:a b" gives "b".
                state_ = RowValue;
            }
            break;
    }
    if (b == kLF) ++linesRead_;
}

void ResultsMessageParser::HandleHeaderField() {
    const std::string_view name = Trim(lineName_);
    const std::string_view value = Trim(lineValue_);
    ResultsMessage& m = message_;
    if (NameIs(name, "ResultsMessageVersion")) {
        if (NameIs(value, "1.4")) {
            // Only the number after the point is kept; HandleRowLine later checks that it lies
            // between 2 and 4.
            version_ = 4;
        } else if (NameIs(value, "1.3")) {
            version_ = 3;
        } else if (NameIs(value, "1.2")) {
            version_ = 2;
        } else {
            throw ResultsMessageParseError();
        }
    } else if (NameIs(name, "ComputerID")) {
        m.ComputerID = Numeral(value);
        computerIDSeen_ = true;
    } else if (NameIs(name, "ComputerName")) {
        m.ComputerName.assign(value);
    } else if (NameIs(name, "UserID")) {
        m.UserID = Numeral(value);
        userIDSeen_ = true;
    } else if (NameIs(name, "Date")) {
        try {
            m.Date = Instant::FromZonedTime(ParseZonedTime(ConstData(value)));
        } catch (const InvalidTime&) {
            // An unreadable date leaves the time of reading.
        }
    } else if (NameIs(name, "ActionSiteEpoch")) {
        m.ActionSiteEpoch.assign(value);
        actionSiteEpochSeen_ = true;
    } else if (NameIs(name, "ReportSequenceRangeStart")) {
        m.ReportSequenceRangeStart = Numeral(value);
    } else if (NameIs(name, "ReportSequenceRangeEnd")) {
        m.ReportSequenceRangeEnd = Numeral(value);
    }
}

void ResultsMessageParser::HandleSectionField() {
    if (!currentSection_) return;
    const std::string_view name = Trim(lineName_);
    const std::string_view value = Trim(lineValue_);
    SiteSection& s = *currentSection_;
    if (NameIs(name, "SiteName")) {
        s.SiteName.assign(value);
        siteNameSeen_ = true;
    } else if (NameIs(name, "SiteVersion")) {
        s.SiteVersion = Numeral(value);
        siteVersionSeen_ = true;
    } else if (NameIs(name, "EvalCycleBegan")) {
        s.EvalCycleBegan.assign(value);
        evalCycleBeganSeen_ = true;
    } else if (NameIs(name, "EvalCycleEnded")) {
        s.EvalCycleEnded.assign(value);
        evalCycleEndedSeen_ = true;
    } else if (NameIs(name, "SiteType")) {
        // SiteSubType refines what SiteType sets, so their order counts: Patchel followed by
        // RetrievedProperties ends as RetrievedProperties, the reverse as PatchelResults. Kind and
        // currentKind_ change together, since the message reports the first and the machine
        // chooses the body by the second.
        s.Kind = NameIs(value, "Patchel") ? SectionKind::PatchelResults : SectionKind::Unknown;
        currentKind_ = s.Kind;
    } else if (NameIs(name, "SiteSubType")) {
        if (NameIs(value, "RetrievedProperties")) {
            s.Kind = currentKind_ = SectionKind::RetrievedProperties;
        } else if (NameIs(value, "ActionResults")) {
            s.Kind = currentKind_ = SectionKind::ActionResults;
        }
    } else if (NameIs(name, "SiteURL")) {
        s.SiteURL.assign(value);
        siteURLSeen_ = true;
    } else if (NameIs(name, "PatchelContext")) {
        s.PatchelContext = Numeral(value);
        // A context alone marks the section as RetrievedProperties, which also makes SiteURL
        // compulsory in EndSection.
        s.Kind = currentKind_ = SectionKind::RetrievedProperties;
    }
}

void ResultsMessageParser::HandlePatchelLine() {
    if (!currentSection_ || patchelLine_.size() < 2) return;
    std::uint32_t status = 0;
    bool known = true;
    switch (patchelLine_[0]) {
        case '=': status = kPatchelStatusEqual; break;
        case '!': status = kPatchelStatusBang; break;
        case '+': status = kPatchelStatusPlus; break;
        case '-': status = kPatchelStatusMinus; break;
        default: known = false; break;
    }
    // The number is read even behind an unknown sign, so "*16" is dropped but "*x1" throws
    // NotANumeral. The line is not trimmed, so "+12 " throws too.
    const std::uint32_t id = Numeral(std::string_view(patchelLine_).substr(1));
    if (known) currentSection_->PatchelEntries.push_back(PatchelEntry{status, id});
}

void ResultsMessageParser::HandleRowLine() {
    if (!currentSection_) return;
    const std::string_view name = Trim(rowName_);
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    // The leading digits are the ID, and letters anywhere in the name are marks. A name without
    // leading digits hands Numeral an empty text, which throws.
    const std::uint32_t id = Numeral(name.substr(0, digits));
    const bool e = Contains(name, 'e');
    const bool m = Contains(name, 'm');
    const bool u = Contains(name, 'u');
    const bool f = Contains(name, 'f');
    const bool i = Contains(name, 'i');
    // The version line must come before the first row; until then version_ is 0.
    if (version_ < 2 || version_ > 4) throw ResultsMessageParseError();

    const bool emptyValue = rowValue_.empty();
    // Only the row before is compared, so the lines of one ID must be adjacent to share a row: IDs
    // 5, 6, 5 make three rows.
    if (!currentRow_ || currentRow_->ID != id) {
        ResultRow row;
        row.ID = id;
        row.IsFailure = e;
        row.IsPlural = m;
        currentSection_->Rows.push_back(std::move(row));
        // Taken after push_back, which may move the rows and leave an older pointer dangling.
        currentRow_ = &currentSection_->Rows.back();
        if (m) {
            // A plural mark only declares the row, so it returns before AddValue and "5m:" alone
            // leaves a row with no values.
            if (!emptyValue || e || u || f || i) throw ResultsMessageParseError();
            return;
        }
        if (u) {
            if (!emptyValue || e || f || i) throw ResultsMessageParseError();
            currentRow_->IsUnchanged = true;
            return;
        }
    } else if (u || currentRow_->IsUnchanged) {
        // An unchanged row stands alone: it takes no later line, and a row already open cannot
        // become unchanged.
        throw ResultsMessageParseError();
    }

    if (f) {
        if (!emptyValue || e || i || m) throw ResultsMessageParseError();
        currentRow_->IsStarting = true;
        return;
    }
    if (i) {
        if (e) throw ResultsMessageParseError();
        // The descriptor is kept beside the values and does not count as one, so a value line can
        // follow without the row being plural.
        currentRow_->Descriptor = rowValue_;
        return;
    }
    // Set before AddValue, so that the value goes to a row already marked as failed.
    if (e) currentRow_->IsFailure = true;
    currentRow_->AddValue(rowValue_);
}

void ResultsMessageParser::BeginSection() {
    // currentKind_ is not reset: a section that names no type has its body read like the one
    // before it.
    siteNameSeen_ = siteVersionSeen_ = evalCycleBeganSeen_ = evalCycleEndedSeen_ = siteURLSeen_ = false;
    message_.Sections.emplace_back();
    // Growing Sections may move the earlier ones, so the pointer is taken afresh and the old row
    // pointer is dropped.
    currentSection_ = &message_.Sections.back();
    currentRow_ = nullptr;
}

void ResultsMessageParser::EndSection() {
    if (!siteNameSeen_ || !siteVersionSeen_ || currentKind_ == SectionKind::Unknown ||
        (currentKind_ == SectionKind::RetrievedProperties && !siteURLSeen_)) {
        if (!error_) errorLine_ = linesRead_ + 1;
        error_ = true;
    }
    currentSection_ = nullptr;
    currentRow_ = nullptr;
}
