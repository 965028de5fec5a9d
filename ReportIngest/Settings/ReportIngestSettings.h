#pragma once
// The fill service's registry settings. Every value lives under
// HKEY_LOCAL_MACHINE: the database login under
// "Software\Vantrel\Veroridira Dezovu\Database", the rest under
// "Software\Vantrel\Veroridira Dezovu\ReportIngest". The record is read once,
// at the first call of Instance (the program entry makes that call before any
// thread starts), and only read afterwards; a change takes effect at the next
// start. A value that is missing, empty or of the wrong type keeps its default.
//
// The default BufferDir is the folder below the installation root where the
// root server's report posting writes by default ("VNT Relay/ReportIngestData/
// BufferDir"), so that the two meet without a setting.

#include <cstdint>
#include <string>

#include "Sharewell/Files/FileLocation.h"

inline constexpr const char* kReportIngestDatabaseKey = "Software\\Vantrel\\Veroridira Dezovu\\Database";
inline constexpr const char* kReportIngestKey = "Software\\Vantrel\\Veroridira Dezovu\\ReportIngest";

class ReportIngestSettings {
public:
    // The process-wide record, built on the first call.
    static const ReportIngestSettings& Instance();
    // Reads the registry now (what Instance does once); for tests.
    static ReportIngestSettings Read();

    std::string GetUser() const { return User; }
    std::string GetPassword() const { return Password; }
    std::string GetDSN() const { return DSN; }
    std::string GetDatabase() const { return Database; }
    std::string GetReplicationUser() const { return ReplicationUser; }
    std::string GetReplicationDatabase() const { return ReplicationDatabase; }
    FileLocation GetBufferDir() const { return FileLocation(BufferDir); }

    // Read from the registry at each call.
    static std::uint32_t GetNumBadDocumentsToStore();
    // The bytes the kept bad documents may hold together
    // ("MaximumBadDocumentsBytes", 256 MiB; 0: bounded by their number alone).
    static std::uint32_t GetMaximumBadDocumentsBytes();
    static std::string GetBadDocumentsPath();
    // "RevocationPath", or "DataDirectoryPath" when that is empty.
    static std::string GetRevocationPath();
    // The key the log writers watch.
    static const char* GetKeyPath() { return kReportIngestKey; }

    std::string User;
    std::string Password;
    std::string DSN = "VNT_vivazododuvo";
    // The database within the data source (an addition of this platform: a
    // PostgreSQL data source names one database, and the server database may
    // be another of the same server). Empty uses the data source's own.
    std::string Database;
    std::string ReplicationUser;
    std::string ReplicationDatabase = "VIVazododuvo";
    // How replication reaches the other servers' databases: TLS whenever the
    // peer offers it, and the password from a PostgreSQL password file
    // (mode 600; empty: PGPASSFILE or ~/.pgpass). A password is never a
    // setting: a "ReplicationPassword" value is not read.
    std::string ReplicationSSLMode = "prefer";
    std::string ReplicationPasswordFile;
    std::string BufferDir;
    std::uint32_t MaximumInactiveComputerAge = 0;  // days; 0 is off
    std::uint32_t MaximumMessageGroupSize = 1000;
    // The decompressed bytes of one archive, the file's own or one of its
    // records: as much as a whole file's archives together, so that a relay
    // that bounds its bundles by their count alone (an earlier one) is read
    // whole; at least one message of MaximumMessageSize and its record head.
    std::uint32_t MaximumCompressedMessageSize = 67108864;
    // On by default: an archive's decompressed size is what bounds the memory one
    // report file can take.
    bool CheckCompressedMessageSize = true;
    // The decompressed bytes of all archives of one report file together,
    // every nesting level counted: what bounds the time one file can take
    // however its archives are nested, past what any honest file reaches (a
    // relay's bundle holds 20 MiB of them at most; a report is at most one
    // post of 20 MiB). 0: no limit.
    std::uint32_t MaximumDecompressedFileBytes = 67108864;
    // The same bytes against the report file's own size: a file whose
    // archives inflate past this many times its size is kept as a bad
    // document the moment they do. Off (0) by default: honest reports of one
    // value repeated inflate a thousand times, and a relay's archive of alike
    // reports far more; a bomb costs its sender's budget instead.
    std::uint32_t MaximumDecompressionRatio = 0;
    // The decompressed bytes one sender's archives may cost per period of
    // DecompressionPeriodSeconds, every file of the sender counted (the
    // sender the root server names with each file), honest content
    // included: past it the sender's archive files read in its turns (those
    // that inflate past honest content) wait for the next period while other
    // reports go in. The agents a relay names for its files divide it
    // between them. 0: no limit.
    std::uint32_t MaximumDecompressedSenderBytes = 268435456;
    // The same for all senders' archives together: many senders, each
    // within its own bound, cost as much as one without any. Past it every
    // archive file read in its sender's turns (one that inflates past honest
    // content, ../Buffer/BufferDirectoryScan.h) waits for the next period
    // while plain reports and honest content go in. The default is four
    // senders' bound; the honest content of relays does not wait for it.
    // 0: no limit.
    std::uint32_t MaximumDecompressedAllSendersBytes = 1073741824;
    std::uint32_t DecompressionPeriodSeconds = 60;
    // The longest one Results Message may be, and the message bytes after
    // which a pass takes no further file (as at MaximumMessageGroupSize);
    // with the archive limit they bound what one pass holds in memory. The
    // longest message is at least the longest report the root server's
    // bounds let through (PostResults "MaxPostLength" and
    // "MaxCompressedSize", when it checks lengths), so that a report
    // answered as taken is filled. 0: no limit.
    std::uint32_t MaximumMessageSize = 20971520;
    std::uint32_t MaximumMessageGroupBytes = 33554432;
    bool IgnoreSequenceNumbers = false;
    bool ResetStalePatchelResults = true;
    bool KeepStatistics = true;
    std::uint32_t SequenceUpdatePeriodMinutes = 60;
    // Archives nested in a report file at most (depths 0 to 15 are read):
    // an agent's own archive and one for each of fourteen tiers of relays
    // that forwarded it. What a file costs is bounded by
    // MaximumDecompressedFileBytes however it is nested; a relay forwards no
    // file nested past it (../../RootServer/Results/README.md).
    std::uint32_t MaxMessageDepth = 15;
    // How long a statement of the connected run may wait for a lock
    // (PostgreSQL's lock_timeout on every connection), and how long one
    // statement of a fill pass may run (statement_timeout, while the pass
    // runs); 0: no limit. A pass that runs into either rolls back and is
    // tried again: two writers that wait for each other through their
    // clients, which the database cannot see as a deadlock, come apart.
    std::uint32_t DatabaseLockTimeoutSeconds = 30;
    std::uint32_t PassStatementTimeoutSeconds = 600;
    // Connections a pass writes over at once, its rows split by computer (1
    // to 16): the database spreads the work over as many backends.
    std::uint32_t FillConnections = 4;
    std::int64_t UnInterruptableReplicationMicroseconds = 30 * std::int64_t{1000000};
};

// The default buffer directory below the installation root.
std::string DefaultBufferDirectory();
