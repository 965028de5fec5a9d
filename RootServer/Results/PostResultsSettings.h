#pragma once
// PostResultsSettings: the settings of results posting, read from the
// registry (HKEY_LOCAL_MACHINE) once, when the record is built. The carbon-copy
// path and the two buffer-directory limits are read again at every use, so
// their changes take effect at the next request.

#include <cstdint>
#include <optional>
#include <string>

#include "Sharewell/Files/FileLocation.h"

class PostResultsSettings {
public:
    static constexpr const char* kReportIngestKey = "Software\\Vantrel\\Veroridira Dezovu\\ReportIngest";
    static constexpr const char* kPostResultsKey = "Software\\Vantrel\\Veroridira Dezovu\\PostResults";
    static constexpr std::uint32_t kDefaultMaxPostLength = 20971520;
    static constexpr std::uint32_t kDefaultMaxCompressedSize = 20971520;
    static constexpr std::uint32_t kDefaultTimeoutSeconds = 300;
    // Well above the post limit, so that one legal post never makes the
    // server refuse everyone else's (the first limit of 3 MiB did).
    static constexpr std::uint32_t kDefaultBufferDirectoryMaxSize = 1073741824;
    // Sized for a burst of every agent reporting at once after a restart
    // (README): room for 100,000 reports and 1 GiB.
    static constexpr std::uint32_t kDefaultBufferDirectoryMaxCount = 100000;
    // How deep the filling service reads nested archives ("MaxMessageDepth"
    // of the ReportIngest key, its setting): content nested deeper is
    // refused at the post, and a relay sends a file nested this deep as it
    // is, adding no level (ForwardingBatch.h). At most kMostMessageDepth is
    // read here, as deep as any sound report file nests.
    static constexpr std::uint32_t kDefaultMaxMessageDepth = 15;
    static constexpr std::uint32_t kMostMessageDepth = 255;
    // What a poster refused for an overloaded buffer directory is told to
    // wait before it tries again.
    static constexpr std::uint32_t kDefaultOverloadRetrySeconds = 60;

    // The process-wide record, built on first use.
    static PostResultsSettings& Instance();

    // Reads the settings and creates the buffer directory when it is missing;
    // the record is configured when the directory exists afterwards.
    PostResultsSettings();

    // The default buffer directory: below the installation root.
    static std::string DefaultBufferDirectory();

    bool IsConfigured() const { return configured_; }
    // ConfigurationUnavailableException when not configured.
    FileLocation GetBufferDirectory() const;
    std::uint32_t GetTimeoutSeconds() const { return timeoutSeconds_; }
    bool SkipDecompression() const { return skipDecompression_; }
    bool CheckPostLength() const { return checkPostLength_; }
    std::uint32_t GetMaxPostLength() const { return maxPostLength_; }
    std::uint32_t GetMaxCompressedSize() const { return maxCompressedSize_; }
    std::uint32_t GetMaxMessageDepth() const { return maxMessageDepth_; }

    // The values a post reads: the buffer directory's two limits and the
    // carbon-copy path's text. Read from the store again whenever it has
    // changed since the last reading (so a change takes effect at the next
    // post), and otherwise taken from that reading: a post asks the store
    // whether it changed once instead of once per value.
    struct PostReadings {
        std::uint32_t maxSize = kDefaultBufferDirectoryMaxSize;
        std::uint32_t maxCount = kDefaultBufferDirectoryMaxCount;
        std::optional<std::string> carbonCopyPath;
    };
    static PostReadings ReadPostReadings();

    // The carbon-copy directory when "CarbonCopyPath" names one that exists
    // or could be created; nothing otherwise. Read at every call; each caller
    // keeps its own answer, so concurrent requests never mix two readings.
    std::optional<FileLocation> ReadCarbonCopyPath() const;
    // The same for the path of a post's reading.
    static std::optional<FileLocation> CarbonCopyPathOf(const PostReadings& readings);

    // "BufferDirectoryMaxSize" and "BufferDirectoryMaxCount", read now.
    static std::uint32_t ReadBufferDirectoryMaxSize();
    static std::uint32_t ReadBufferDirectoryMaxCount();
    // "OverloadRetrySeconds", read now.
    static std::uint32_t ReadOverloadRetrySeconds();

private:
    bool configured_ = false;
    std::string bufferDirectory_;
    bool skipDecompression_ = true;
    bool checkPostLength_ = true;
    std::uint32_t maxPostLength_ = kDefaultMaxPostLength;
    std::uint32_t maxCompressedSize_ = kDefaultMaxCompressedSize;
    std::uint32_t maxMessageDepth_ = kDefaultMaxMessageDepth;
    std::uint32_t timeoutSeconds_ = kDefaultTimeoutSeconds;
};
