#include "RootServer/ClientRegister/ReplicationFormats.h"

#include <fstream>

#include "RootServer/ClientRegister/ReplicationFormatsInternal.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Time/TimeParser.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Time/ZonedTime.h"
#include "Sharewell/URL/URLBuilder.h"
#include "Sharewell/XML/XMLLineWriter.h"
#include "Sharewell/XML/XMLTreeParser.h"
#include "Windows/GetPost/GetPost.h"

namespace {

constexpr int kReplicationTimeoutSeconds = 180;
constexpr std::size_t kReadPieceSize = 16384;
// A peer's answer is written to a file and read in pieces; it is bounded
// before any of it is kept. A record takes about 200 bytes, so this leaves
// room for over a million computers' registrations, the most elements a
// document may hold.
constexpr std::int64_t kLongestReplicationReply = 256ll << 20;

constexpr std::size_t kReplicationTextBytes = 64 * 1024;

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

// A number not 0 is true; a text that is no number is true exactly when it
// reads "true" in any letter case; a missing attribute is false.
bool ReadFlag(const XMLNode& element, const char* name) {
    const std::string* value = element.FindAttribute(name);
    if (!value) return false;
    try {
        return ParseUInt64Numeral(ConstData(*value)) != 0;
    } catch (const NumeralTooLarge&) {
        return true;
    } catch (...) {
        return EqualsIgnoringCase(ConstData(*value), ConstData("true"));
    }
}

// The attribute's text; "" when missing (the numeral parsers then raise
// NotANumeral).
const std::string& Text(const XMLNode& element, const char* name) {
    static const std::string empty;
    const std::string* value = element.FindAttribute(name);
    return value ? *value : empty;
}

// Writes an XML document indented with CR LF line ends into a string.
class XMLDocumentText {
public:
    XMLDocumentText() : receiver_(text_), lines_(ConstData("\r\n"), receiver_), writer_(lines_, 0) {}

    XMLLineWriter& Writer() { return writer_; }
    std::string Finish() {
        writer_.Finish();
        return std::move(text_);
    }

private:
    std::string text_;
    StringReceiver receiver_;
    LineFlattener lines_;
    XMLLineWriter writer_;
};

}  // namespace

ReplicationRecord MakeReplicationRecord(const ClientRegistrationListItem& item) {
    ReplicationRecord record;
    record.computerID = item.computerID;
    record.address = item.address;
    record.throughRelay = item.throughRelay;
    record.parentID = item.parentID;
    record.isRelay = item.isRelay;
    record.registrationTime = Instant(static_cast<std::int64_t>(item.registrationTime) * 1000000);
    record.registrationSequence = item.registrationSequence;
    record.canHandleMVPings = item.canHandleMVPings;
    record.originServer = item.originServer;
    record.originSequence = item.originSequence;
    return record;
}

void WriteReplicationRecord(XMLLineWriter& writer, const ReplicationRecord& record) {
    writer.StartElementText("ReplicationRecord",
                            {{"ClientID", FormatUnsignedDecimal(record.computerID)},
                             {"ParentID", FormatUnsignedDecimal(record.parentID)},
                             {"IsRelay", TrueFalse(record.isRelay)},
                             {"RegTime", FormatInstant(record.registrationTime, 0)},
                             {"RegSequenceNumber", FormatUnsignedDecimal(record.registrationSequence)},
                             {"CanHandleMVPings", TrueFalse(record.canHandleMVPings)},
                             {"OriginServer", FormatUnsignedDecimal(record.originServer)},
                             {"OriginSequence", FormatUnsignedDecimal(record.originSequence)}});
    writer.EndElement();
}

XMLLimits ReplicationDocumentLimits() {
    XMLLimits limits;
    limits.text = kReplicationTextBytes;
    return limits;
}

ReplicationRecord ReadReplicationRecord(const XMLNode& element) {
    ReplicationRecord record;
    record.computerID = ParseUInt64Numeral(ConstData(Text(element, "ClientID")));
    record.parentID = ParseUInt64Numeral(ConstData(Text(element, "ParentID")));
    record.isRelay = ReadFlag(element, "IsRelay");
    record.registrationTime = Instant::FromZonedTime(ParseZonedTime(ConstData(Text(element, "RegTime"))));
    record.registrationSequence = ParseUInt32Numeral(ConstData(Text(element, "RegSequenceNumber")));
    record.canHandleMVPings = ReadFlag(element, "CanHandleMVPings");
    record.originServer = ParseUInt32Numeral(ConstData(Text(element, "OriginServer")));
    record.originSequence = ParseUInt64Numeral(ConstData(Text(element, "OriginSequence")));
    record.address = 0;
    record.throughRelay = true;
    return record;
}

std::string WriteReplicationRecordList(const std::vector<ReplicationRecord>& records) {
    XMLDocumentText document;
    document.Writer().StartDocument("ReplicationRecordList");
    for (const ReplicationRecord& record : records) WriteReplicationRecord(document.Writer(), record);
    return document.Finish();
}

namespace {

// The records of a document the parser was fed in full.
void TakeReplicationRecords(XMLTreeParserPL& parser, std::vector<ReplicationRecord>& out) {
    parser.End();
    if (parser.HasError() || parser.HasOpenElements() || !parser.GetRoot()) {
        out.clear();
        throw ExceptionPL("Invalid ReplicationRecords File: parsing error\n");
    }
    for (const auto& child : parser.GetRoot()->GetChildren()) out.push_back(ReadReplicationRecord(*child));
}

// The same for a document in a file, read in pieces; the reading stops at
// the parser's first error.
void ReadReplicationRecordFile(const std::string& path, std::vector<ReplicationRecord>& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw ExceptionPL("ReplicationRequest: The server's answer could not be read.");
    XMLTreeParserPL parser(ReplicationDocumentLimits());
    parser.Begin();
    char piece[kReadPieceSize];
    while (!parser.HasError() && file.read(piece, sizeof piece).gcount() > 0)
        parser.Receive(ConstData(piece, static_cast<std::size_t>(file.gcount())));
    TakeReplicationRecords(parser, out);
}

}  // namespace

void ReadReplicationRecordList(ConstData document, std::vector<ReplicationRecord>& out) {
    XMLTreeParserPL parser(ReplicationDocumentLimits());
    parser.Begin();
    for (const char* piece = document.begin; piece < document.end && !parser.HasError(); piece += kReadPieceSize) {
        const std::size_t size = std::min<std::size_t>(kReadPieceSize, static_cast<std::size_t>(document.end - piece));
        parser.Receive(ConstData(piece, size));
    }
    TakeReplicationRecords(parser, out);
}

std::string WriteServerSequenceList(const ServerSequenceMap& map) {
    XMLDocumentText document;
    document.Writer().StartDocument("ServerSequenceList");
    for (const auto& [server, sequence] : map) {
        document.Writer().StartElementText("ServerSequence", {{"ServerID", FormatUnsignedDecimal(server)},
                                                              {"SequenceNumber", FormatUnsignedDecimal(sequence)}});
        document.Writer().EndElement();
    }
    return document.Finish();
}

void ReplicationRequest(GetStopFunctor& stop, const std::string& serverName, std::uint32_t serverPort,
                        const ServerSequenceMap& map, std::vector<ReplicationRecord>& out) {
    URLBuilder builder;
    builder.SetScheme("http");
    builder.SetHost(serverName);
    builder.SetPort(serverPort);
    builder.AppendPathSegment("cgi-bin");
    builder.AppendPathSegment("vivazododuvo");
    builder.AppendPathSegment("clientregister.exe");
    builder.AddQueryParameter("RequestType", "Replicate");
    const std::string url = builder.TakeText();

    TemporaryFile request;
    TemporaryFile response;
    WriteBytesToFile(ConstData(WriteServerSequenceList(map)), request.GetLocation());
    GetPostConnectionSettings direct;
    direct.maximumResponseBytes = kLongestReplicationReply;
    int status = 0;
    const int code = HTTPPostDefaultHeaders(url.c_str(), request.GetLocation().GetSystemPath().c_str(),
                                            response.GetLocation().GetSystemPath().c_str(), nullptr, nullptr, 0,
                                            &status, kReplicationTimeoutSeconds, stop, direct);
    if (code == kGetPostTooLong) {
        throw ExceptionPL("ReplicationRequest: The server's answer is longer than " +
                          std::to_string(kLongestReplicationReply) + " bytes.");
    }
    if (code != 0)
        throw ExceptionPL("ReplicationRequest: Unable to initiate POST operation (" + std::to_string(code) + ")");
    if (status != 200)
        throw ExceptionPL("ReplicationRequest: Server returned status code " + std::to_string(status) + ".");
    ReadReplicationRecordFile(response.GetLocation().GetSystemPath(), out);
}
