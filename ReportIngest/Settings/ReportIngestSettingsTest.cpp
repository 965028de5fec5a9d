/*
 * Checks how ReportIngestSettings turns registry values into settings: what holds when nothing is
 * stored, stored values of the right and the wrong type, and size bounds lifted by those of the
 * root server. The fixture creates both registry keys before a test body runs; the body then
 * writes values and calls Read or one of the static getters. After changing a value a test reads
 * again and compares the new result.
 */
#include "ReportIngest/Settings/ReportIngestSettings.h"

#include <gtest/gtest.h>

#include "Sharewell/Base/StringPL.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, kReportIngestKey));
        ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, kReportIngestDatabaseKey));
    }
    // Takes the key because the tests store texts under both keys, while Number writes under
    // kReportIngestKey alone. A failed ASSERT_TRUE here returns from the helper only: the failure
    // is recorded and the test body goes on.
    static void Text(const char* key, const char* name, const char* value) {
        ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(key), StringPL(name), StringPL(value)));
    }
    static void Number(const char* name, std::uint32_t value) {
        ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kReportIngestKey, name, value));
    }
    // As a member it is constructed before SetUp creates the keys and lives until the test is
    // over.
    TemporaryInstallationRoot root_;
};

TEST_F(SettingsTest, DefaultsWithoutValues) {
    const ReportIngestSettings s = ReportIngestSettings::Read();
    EXPECT_EQ(s.DSN, "VNT_vivazododuvo");
    EXPECT_EQ(s.User, "");
    EXPECT_EQ(s.Password, "");
    EXPECT_EQ(s.ReplicationDatabase, "VIVazododuvo");
    EXPECT_EQ(s.ReplicationSSLMode, "prefer");
    EXPECT_EQ(s.ReplicationPasswordFile, "");
    EXPECT_EQ(s.BufferDir, InstallationPath("VNT Relay/ReportIngestData/BufferDir"));
    EXPECT_EQ(s.MaximumInactiveComputerAge, 0u);
    EXPECT_EQ(s.MaximumMessageGroupSize, 1000u);
    // 64 MiB, already more than the 20 MiB message default plus 15 bytes, so the lifting checked
    // in the last test leaves it as it is.
    EXPECT_EQ(s.MaximumCompressedMessageSize, 67108864u);
    EXPECT_TRUE(s.CheckCompressedMessageSize);
    EXPECT_EQ(s.MaximumMessageSize, 20971520u);
    EXPECT_EQ(s.MaximumMessageGroupBytes, 33554432u);
    EXPECT_FALSE(s.IgnoreSequenceNumbers);
    EXPECT_TRUE(s.ResetStalePatchelResults);
    EXPECT_TRUE(s.KeepStatistics);
    EXPECT_EQ(s.SequenceUpdatePeriodMinutes, 60u);
    EXPECT_EQ(s.MaxMessageDepth, 15u);
    EXPECT_EQ(s.MaximumDecompressedFileBytes, 67108864u);
    EXPECT_EQ(s.MaximumDecompressionRatio, 0u);
    EXPECT_EQ(s.DatabaseLockTimeoutSeconds, 30u);
    EXPECT_EQ(s.PassStatementTimeoutSeconds, 600u);
    EXPECT_EQ(s.FillConnections, 4u);
    // The setting is held in microseconds: 30 seconds times 1000000.
    EXPECT_EQ(s.UnInterruptableReplicationMicroseconds, 30000000);
    EXPECT_EQ(ReportIngestSettings::GetNumBadDocumentsToStore(), 50u);
    EXPECT_EQ(ReportIngestSettings::GetMaximumBadDocumentsBytes(), 268435456u);
    EXPECT_EQ(ReportIngestSettings::GetBadDocumentsPath(), "");
    EXPECT_EQ(ReportIngestSettings::GetRevocationPath(), "");
}

TEST_F(SettingsTest, StoredValuesAndWrongTypes) {
    Text(kReportIngestDatabaseKey, "DSN", "other");
    Text(kReportIngestDatabaseKey, "User", "filler");
    Text(kReportIngestKey, "BufferDir", "/var/buffer");
    Number("MaximumMessageGroupSize", 250);
    Number("MaximumDecompressionRatio", 0);
    // The default is true, so this shows that a stored 0 counts as a value and is not taken for a
    // missing one.
    Number("ResetStalePatchelResults", 0);
    // Any number but 0 should read as true, not just 1.
    Number("IgnoreSequenceNumbers", 7);
    // The largest 32-bit number. In microseconds it is 4294967295000000, which fits only if the
    // multiplication is done in 64 bits.
    Number("UnInterruptableReplicationSeconds", 4294967295u);
    Text(kReportIngestKey, "MaxMessageDepth", "3");  // a text where a number belongs
    Number("ReplicationDatabase", 5);                // a number where a text belongs
    Text(kReportIngestKey, "DataDirectoryPath", "/var/data");
    Text(kReportIngestKey, "ReplicationSSLMode", "verify-full");
    Text(kReportIngestKey, "ReplicationPasswordFile", "/etc/vantrel/replication.pgpass");
    const ReportIngestSettings s = ReportIngestSettings::Read();
    EXPECT_EQ(s.DSN, "other");
    EXPECT_EQ(s.User, "filler");
    EXPECT_EQ(s.BufferDir, "/var/buffer");
    EXPECT_EQ(s.MaximumMessageGroupSize, 250u);
    EXPECT_EQ(s.MaximumDecompressionRatio, 0u);
    EXPECT_FALSE(s.ResetStalePatchelResults);
    EXPECT_TRUE(s.IgnoreSequenceNumbers);
    EXPECT_EQ(s.UnInterruptableReplicationMicroseconds, 4294967295LL * 1000000);
    // The two values of the wrong type are ignored, and each setting keeps its default: 15 here,
    // not 3.
    EXPECT_EQ(s.MaxMessageDepth, 15u);
    EXPECT_EQ(s.ReplicationDatabase, "VIVazododuvo");
    EXPECT_EQ(s.ReplicationSSLMode, "verify-full");
    EXPECT_EQ(s.ReplicationPasswordFile, "/etc/vantrel/replication.pgpass");
    // With no RevocationPath stored, the getter falls back to DataDirectoryPath. Once
    // RevocationPath is written below, it takes precedence, although DataDirectoryPath is still
    // there.
    EXPECT_EQ(ReportIngestSettings::GetRevocationPath(), "/var/data");
    Text(kReportIngestKey, "RevocationPath", "/var/revocation");
    EXPECT_EQ(ReportIngestSettings::GetRevocationPath(), "/var/revocation");
}

// A report the root server on this machine takes is one the service fills:
// the longest message is at least the longest report the root server's
// bounds let through, and one archive holds at least one such message and
// its record head, whatever the service's own settings say; with the root
// server's length check off, the service's own bounds stand.
TEST_F(SettingsTest, TheLongestMessageIsAtLeastTheRootServersLongestReport) {
    const char* const postResults = "Software\\Vantrel\\Veroridira Dezovu\\PostResults";
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, postResults));
    // Both of the service's own bounds are 1 MiB, below the root server's 8 MiB and 6 MiB, so the
    // results show which side won.
    Number("MaximumMessageSize", 1u << 20);
    Number("MaximumCompressedMessageSize", 1u << 20);
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, postResults, "MaxPostLength", 8u << 20));
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, postResults, "MaxCompressedSize", 6u << 20));
    ReportIngestSettings s = ReportIngestSettings::Read();
    EXPECT_EQ(s.MaximumMessageSize, 8u << 20);
    // The archive must hold one longest message and its record head: 7 bytes of tag and 8 of
    // length make the 15, so 8388608 becomes 8388623.
    EXPECT_EQ(s.MaximumCompressedMessageSize, (8u << 20) + 15);
    // Now the compressed bound, 12 MiB, is the larger of the root server's two, and the message
    // bound follows it.
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, postResults, "MaxCompressedSize", 12u << 20));
    s = ReportIngestSettings::Read();
    EXPECT_EQ(s.MaximumMessageSize, 12u << 20);

    // The service's own, when larger, or with the root server's check off.
    Number("MaximumMessageSize", 16u << 20);
    EXPECT_EQ(ReportIngestSettings::Read().MaximumMessageSize, 16u << 20);
    Number("MaximumMessageSize", 1u << 20);
    // With the check off, the 8 and 12 MiB still stored no longer count. The archive is still
    // lifted over the service's own message bound, from 1048576 to 1048591.
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, postResults, "CheckPostLength", 0));
    s = ReportIngestSettings::Read();
    EXPECT_EQ(s.MaximumMessageSize, 1u << 20);
    EXPECT_EQ(s.MaximumCompressedMessageSize, (1u << 20) + 15);
    // No bound on a message leaves the archive's as it is.
    Number("MaximumMessageSize", 0);
    EXPECT_EQ(ReportIngestSettings::Read().MaximumCompressedMessageSize, 1u << 20);
}

}  // namespace
