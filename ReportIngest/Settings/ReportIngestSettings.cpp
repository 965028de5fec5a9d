#include "ReportIngest/Settings/ReportIngestSettings.h"

#include <algorithm>

#include "Sharewell/Paths/InstallationRoot.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

std::string Text(const char* key, const char* name, const std::string& fallback) {
    return ReadRegistryTextOr(HKEY_LOCAL_MACHINE, key, name, fallback);
}

std::uint32_t Number(const char* name, std::uint32_t fallback) {
    return ReadRegistryNumberOr(HKEY_LOCAL_MACHINE, kReportIngestKey, name, fallback);
}

bool Flag(const char* name, bool fallback) { return Number(name, fallback ? 1 : 0) != 0; }

// The root server's report posting on this machine, whose buffer directory
// this service reads: the longest report its bounds let through, a plain
// post (MaxPostLength) or one decompressed out of a bundle
// (MaxCompressedSize); 0 when it checks no lengths.
constexpr const char* kPostResultsKey = "Software\\Vantrel\\Veroridira Dezovu\\PostResults";
constexpr std::uint32_t kDefaultMaxPostLength = 20971520;
constexpr std::uint32_t kDefaultMaxCompressedSize = 20971520;
std::uint32_t LongestReportTaken() {
    const auto number = [](const char* name, std::uint32_t fallback) {
        return ReadRegistryNumberOr(HKEY_LOCAL_MACHINE, kPostResultsKey, name, fallback);
    };
    if (number("CheckPostLength", 1) == 0) return 0;
    return std::max(number("MaxPostLength", kDefaultMaxPostLength),
                    number("MaxCompressedSize", kDefaultMaxCompressedSize));
}

// "PRFILE:" and the 8-byte length in front of each record of an archive.
constexpr std::uint32_t kRecordHeadBytes = 15;

}  // namespace

std::string DefaultBufferDirectory() { return InstallationPath("VNT Relay/ReportIngestData/BufferDir"); }

ReportIngestSettings ReportIngestSettings::Read() {
    ReportIngestSettings s;
    s.User = Text(kReportIngestDatabaseKey, "User", s.User);
    s.Password = Text(kReportIngestDatabaseKey, "Password", s.Password);
    s.DSN = Text(kReportIngestDatabaseKey, "DSN", s.DSN);
    s.Database = Text(kReportIngestDatabaseKey, "Database", s.Database);
    s.ReplicationUser = Text(kReportIngestKey, "ReplicationUser", s.ReplicationUser);
    s.ReplicationSSLMode = Text(kReportIngestKey, "ReplicationSSLMode", s.ReplicationSSLMode);
    s.ReplicationPasswordFile = Text(kReportIngestKey, "ReplicationPasswordFile", s.ReplicationPasswordFile);
    s.ReplicationDatabase = Text(kReportIngestKey, "ReplicationDatabase", s.ReplicationDatabase);
    s.BufferDir = Text(kReportIngestKey, "BufferDir", DefaultBufferDirectory());
    s.MaximumInactiveComputerAge = Number("MaximumInactiveComputerAge", s.MaximumInactiveComputerAge);
    s.MaximumMessageGroupSize = Number("MaximumMessageGroupSize", s.MaximumMessageGroupSize);
    s.MaximumCompressedMessageSize = Number("MaximumCompressedMessageSize", s.MaximumCompressedMessageSize);
    s.CheckCompressedMessageSize = Flag("CheckCompressedMessageSize", s.CheckCompressedMessageSize);
    s.MaximumDecompressedFileBytes = Number("MaximumDecompressedFileBytes", s.MaximumDecompressedFileBytes);
    s.MaximumDecompressionRatio = Number("MaximumDecompressionRatio", s.MaximumDecompressionRatio);
    s.MaximumDecompressedSenderBytes = Number("MaximumDecompressedSenderBytes", s.MaximumDecompressedSenderBytes);
    s.MaximumDecompressedAllSendersBytes =
        Number("MaximumDecompressedAllSendersBytes", s.MaximumDecompressedAllSendersBytes);
    s.DecompressionPeriodSeconds = Number("DecompressionPeriodSeconds", s.DecompressionPeriodSeconds);
    s.MaximumMessageSize = Number("MaximumMessageSize", s.MaximumMessageSize);
    s.MaximumMessageGroupBytes = Number("MaximumMessageGroupBytes", s.MaximumMessageGroupBytes);
    // A report the root server answers as taken is one this service fills:
    // a message as long as the longest report the root server's bounds let
    // through, and an archive holding one such message, are within the
    // bounds whatever they are set to.
    if (s.MaximumMessageSize != 0) {
        s.MaximumMessageSize = std::max(s.MaximumMessageSize, LongestReportTaken());
        const std::uint64_t oneRecord = std::uint64_t{s.MaximumMessageSize} + kRecordHeadBytes;
        s.MaximumCompressedMessageSize = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::max<std::uint64_t>(s.MaximumCompressedMessageSize, oneRecord), 0xFFFFFFFFu));
    }
    s.IgnoreSequenceNumbers = Flag("IgnoreSequenceNumbers", s.IgnoreSequenceNumbers);
    s.ResetStalePatchelResults = Flag("ResetStalePatchelResults", s.ResetStalePatchelResults);
    s.KeepStatistics = Flag("KeepStatistics", s.KeepStatistics);
    s.SequenceUpdatePeriodMinutes = Number("SequenceUpdatePeriodMinutes", s.SequenceUpdatePeriodMinutes);
    s.MaxMessageDepth = Number("MaxMessageDepth", s.MaxMessageDepth);
    s.DatabaseLockTimeoutSeconds = Number("DatabaseLockTimeoutSeconds", s.DatabaseLockTimeoutSeconds);
    s.PassStatementTimeoutSeconds = Number("PassStatementTimeoutSeconds", s.PassStatementTimeoutSeconds);
    s.FillConnections = std::clamp<std::uint32_t>(Number("FillConnections", s.FillConnections), 1, 16);
    // Seconds as microseconds in 64 bits: the largest 32-bit value fits whole.
    s.UnInterruptableReplicationMicroseconds =
        static_cast<std::int64_t>(Number("UnInterruptableReplicationSeconds", 30)) * 1000000;
    return s;
}

const ReportIngestSettings& ReportIngestSettings::Instance() {
    static const ReportIngestSettings settings = Read();
    return settings;
}

std::uint32_t ReportIngestSettings::GetNumBadDocumentsToStore() { return Number("NumBadDocumentsToStore", 50); }

std::uint32_t ReportIngestSettings::GetMaximumBadDocumentsBytes() {
    return Number("MaximumBadDocumentsBytes", 268435456);
}

std::string ReportIngestSettings::GetBadDocumentsPath() { return Text(kReportIngestKey, "BadDocumentsPath", ""); }

std::string ReportIngestSettings::GetRevocationPath() {
    std::string path = Text(kReportIngestKey, "RevocationPath", "");
    if (path.empty()) path = Text(kReportIngestKey, "DataDirectoryPath", "");
    return path;
}
