#pragma once
// The outcome of one fetch of a site listing or file: a kind out of 25 fixed
// outcomes with a readable message, the code behind it (0 for success, else
// the error code of the transfer), the HTTP status when one was received and
// a detail text.

#include <cstdint>
#include <string>

class FetchResult {
public:
    // Kind 3 ("Undefined error condition."), no detail, no status.
    FetchResult() = default;
    // Kind 4: the fetch was stopped.
    static FetchResult Interrupted();

    void SetKind(std::uint32_t kind, const std::string& detail);
    void SetFromCode(std::int32_t code, const std::string& detail);
    void SetFromHttp(std::int32_t code, std::int32_t httpStatus, const std::string& detail);

    bool IsSuccess() const { return kind_ == 0; }
    bool WasInterrupted() const { return kind_ == 4; }
    // The message of the kind; "HTTP 304 Error (Cache prevents delivery of
    // new data)" when the status is known to be 304.
    std::string Describe() const;
    // Describe, then CR LF and the detail when there is one.
    std::string DescribeWithDetail() const;

    std::int32_t GetCode() const { return code_; }
    std::uint32_t GetKind() const { return kind_; }
    const std::string& GetDetail() const { return detail_; }
    bool IsStatusKnown() const { return statusKnown_; }
    std::int32_t GetStatus() const { return status_; }

    // The kind of an error code (the library's codes of the transfer).
    static std::uint32_t KindFromCode(std::int32_t code);

private:
    std::int32_t code_ = 0;
    std::uint32_t kind_ = 3;
    std::string detail_;
    bool statusKnown_ = false;
    std::int32_t status_ = 0;
};

// The codes of the transfer library's failures, as the fetch results know
// them (the kinds 11 and 12 describe them by name).
namespace FetchCodes {
inline constexpr std::int32_t kAbort = static_cast<std::int32_t>(0x80004004u);
inline constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);
inline constexpr std::int32_t kUnexpected = static_cast<std::int32_t>(0x8000FFFFu);
inline constexpr std::int32_t kOutOfMemory = static_cast<std::int32_t>(0x8007000Eu);
inline constexpr std::int32_t kAccessDenied = static_cast<std::int32_t>(0x80070005u);
inline constexpr std::int32_t kInvalidUrl = static_cast<std::int32_t>(0x800C0002u);
inline constexpr std::int32_t kNoSession = static_cast<std::int32_t>(0x800C0003u);
inline constexpr std::int32_t kCannotConnect = static_cast<std::int32_t>(0x800C0004u);
inline constexpr std::int32_t kResourceNotFound = static_cast<std::int32_t>(0x800C0005u);
inline constexpr std::int32_t kObjectNotFound = static_cast<std::int32_t>(0x800C0006u);
inline constexpr std::int32_t kDataNotAvailable = static_cast<std::int32_t>(0x800C0007u);
inline constexpr std::int32_t kDownloadFailure = static_cast<std::int32_t>(0x800C0008u);
inline constexpr std::int32_t kAuthenticationRequired = static_cast<std::int32_t>(0x800C0009u);
inline constexpr std::int32_t kNoValidMedia = static_cast<std::int32_t>(0x800C000Au);
inline constexpr std::int32_t kConnectionTimeout = static_cast<std::int32_t>(0x800C000Bu);
inline constexpr std::int32_t kInvalidRequest = static_cast<std::int32_t>(0x800C000Cu);
inline constexpr std::int32_t kUnknownProtocol = static_cast<std::int32_t>(0x800C000Du);
inline constexpr std::int32_t kSecurityProblem = static_cast<std::int32_t>(0x800C000Eu);
inline constexpr std::int32_t kCannotLoadData = static_cast<std::int32_t>(0x800C000Fu);
inline constexpr std::int32_t kCannotInstantiateObject = static_cast<std::int32_t>(0x800C0010u);
}  // namespace FetchCodes
