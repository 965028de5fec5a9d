#include "RootServer/DownloadTransfer/FetchResult.h"

namespace {

const char* const kKindMessages[] = {
    "Success.",
    "Unexpected remote directory listing error.",
    "Invalid URL.",
    "Undefined error condition.",
    "User interupted process.",
    "Expected a directory listing. The 'location' in the masthead may be a web site.",
    "Unable to copy file from directory site.",
    "Unable to create the site.",
    "Server is not available, try again later.",
    "Server reports that authentication failed.",
    "Server reports that the location does not exist.",
    nullptr,
    nullptr,
    nullptr,
    "Local directory creation error.",
    "Unable to delete, move, or set attributes of file during site synchronization.",
    "Server returning old data, try again later.",
    "Content checksum error.",
    "Vantrel could not verify the authenticity of the site content.",
    "The signer's credentials have been revoked.",
    "Active action prevents gather.",
    "Action parsing error.",
    "Unable to open/write/read local file.",
    "General transport failure.",
    "Site data corrupted.",
};

// The texts of kinds 11 and 12 by code; null for a code without one.
const char* LibraryFailureText(std::int32_t code) {
    switch (static_cast<std::uint32_t>(code)) {
        case 0x800C0003u: return "Windows reports 'No Session' failure";
        case 0x800C0004u: return "Windows reports 'Cannot Connect' failure";
        case 0x800C0007u: return "Windows reports 'Data Not Available' failure";
        case 0x800C0008u: return "Windows reports 'Download' failure";
        case 0x800C000Au: return "Windows reports 'No Valid Media' failure";
        case 0x800C000Bu: return "Windows reports 'Connection timeout' failure";
        case 0x800C000Cu: return "Windows reports 'Invalid Request' failure";
        case 0x800C000Du: return "Windows reports 'Unknown Protocol' failure";
        case 0x800C000Eu: return "Windows reports 'Security' failure";
        case 0x800C000Fu: return "Windows reports 'Load' failure";
        case 0x800C0010u: return "Windows reports 'Instantiate' failure";
        default: return nullptr;
    }
}

std::string UnknownCodeText(std::int32_t code) {
    return "Windows reports unknown failure (" + std::to_string(code) + ")";
}

}  // namespace

FetchResult FetchResult::Interrupted() {
    FetchResult result;
    result.kind_ = 4;
    return result;
}

void FetchResult::SetKind(std::uint32_t kind, const std::string& detail) {
    kind_ = kind;
    detail_ = detail;
    statusKnown_ = false;
}

void FetchResult::SetFromCode(std::int32_t code, const std::string& detail) {
    code_ = code;
    detail_ = detail;
    kind_ = KindFromCode(code);
    statusKnown_ = false;
}

void FetchResult::SetFromHttp(std::int32_t code, std::int32_t httpStatus, const std::string& detail) {
    code_ = code;
    status_ = httpStatus;
    detail_ = detail;
    statusKnown_ = true;
    kind_ = KindFromCode(code);
}

std::string FetchResult::Describe() const {
    if (statusKnown_ && status_ == 304) return "HTTP 304 Error (Cache prevents delivery of new data)";
    if (kind_ == 11 || kind_ == 12) {
        const char* text = LibraryFailureText(code_);
        return text ? text : UnknownCodeText(code_);
    }
    if (kind_ == 13) return UnknownCodeText(code_);
    if (kind_ < sizeof kKindMessages / sizeof kKindMessages[0] && kKindMessages[kind_]) return kKindMessages[kind_];
    return "Unknown Error Condition";
}

std::string FetchResult::DescribeWithDetail() const {
    std::string text = Describe();
    if (!detail_.empty()) text += "\r\n" + detail_;
    return text;
}

std::uint32_t FetchResult::KindFromCode(std::int32_t code) {
    const std::uint32_t value = static_cast<std::uint32_t>(code);
    switch (value) {
        case 0: return 0;
        case 0x80004004u: return 4;
        case 0x80004005u: return 5;
        case 0x80070005u:
        case 0x800C0009u: return 9;
        case 0x800C0002u: return 2;
        case 0x800C0003u:
        case 0x800C0004u:
        case 0x800C0010u: return 11;
        case 0x800C0005u: return 8;
        case 0x800C0006u: return 10;
        case 0x800C0007u:
        case 0x800C0008u: return 12;
        default: break;
    }
    if (value >= 0x800C000Au && value <= 0x800C000Fu) return 12;
    return 13;
}
