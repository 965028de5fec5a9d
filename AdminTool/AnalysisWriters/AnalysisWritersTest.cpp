/*
 * Checks the writers from two sides. Fields are written to an empty database object and read back
 * through the store classes, which shows that both agree on names and formats. MIME text is
 * compared whole where the boundary comes from the ID, and by prefix and single lines where the
 * multipart writer picks it.
 */
#include "AdminTool/AnalysisWriters/AnalysisWriters.h"

#include <gtest/gtest.h>

#include "Store/Analysis/AnalysisStore.h"
#include "Store/Property/RetrievedProperty.h"

namespace {

// Only the content type and ID vary between tests. The object starts without fields, so a field
// the writer skips reads back as empty text.
DatabaseObject EmptyObject(unsigned contentType, std::uint32_t id) {
    return DatabaseObject(
        CPropertiesRow("ActionSite", id, false, ManyVersion(), 0, ZonedTime(), "admin", contentType, "object"));
}

TEST(AnalysisWriters, PropertyFieldsReadBackByTheStore) {
    // Kind 2 is neither reserved nor default, which is why both marks are expected to be empty
    // below.
    RetrievedPropertyContent property("Owner\nName", "names of current users", 2);
    property.keepStatistics = true;
    property.analysisOnly = true;
    // Assigning through the returned reference also raises the flag that lets WriteFields write
    // the name.
    property.MutableClientSettingName() = "Owner Setting";
    property.evaluationPeriod = TimeInterval::Minutes(15);
    property.issuing.SetIssuer("admin");
    DatabaseObject object = EmptyObject(kContentTypeQuestion, 41);
    property.WriteFields(object);
    EXPECT_EQ(object.GetFieldText("IsReserved"), "");
    EXPECT_EQ(object.GetFieldText("IsDefault"), "");
    EXPECT_EQ(object.GetFieldText("Delay"), "00:15:00");
    const RetrievedProperty read(object);
    EXPECT_EQ(read.GetQuestion(), "names of current users");
    EXPECT_TRUE(read.KeepsStatistics());
    EXPECT_TRUE(read.IsAnalysisOnly());
    EXPECT_EQ(read.GetClientSettingName(), "Owner Setting");
    EXPECT_EQ(read.GetDelay(), TimeInterval::Minutes(15));

    // 32 + 0 has a bit above the low five; masking with 31 leaves 0, so the property must be
    // written as reserved.
    const RetrievedPropertyContent reserved("Computer Name", "computer name", 32 + kReservedProperty);
    EXPECT_EQ(reserved.kind, kReservedProperty) << "five bits kept";
    DatabaseObject reservedObject = EmptyObject(kContentTypeQuestion, 42);
    reserved.WriteFields(reservedObject);
    EXPECT_EQ(reservedObject.GetFieldText("IsReserved"), "Yes");
    EXPECT_EQ(RetrievedProperty(reservedObject).GetKind(), PropertyKind::Reserved);
    EXPECT_EQ(reservedObject.GetFieldText("ClientSettingName"), "") << "only with its flag";
}

// The source ID is set because SourceSiteURL is written only together with it.
TEST(AnalysisWriters, ActivationFieldsReadBackByTheStore) {
    AnalysisActivationContent analysis;
    analysis.name = "Disk usage";
    analysis.evaluationPeriod = TimeInterval::Hours(1);
    analysis.sourcePatchelID = 77;
    analysis.sourceSiteURL = "http://sites.example/cgi-bin/vngather.exe/support";
    DatabaseObject object = EmptyObject(kContentTypeQuestionSet, 90);
    analysis.WriteFields(object);
    const AnalysisActivation read(object);
    EXPECT_EQ(read.GetName(), "Disk usage");
    EXPECT_EQ(read.GetDelay(), TimeInterval::Hours(1));
    EXPECT_EQ(read.GetSourcePatchelID(), 77u);
    EXPECT_EQ(read.GetSourceSiteURL(), analysis.sourceSiteURL);
}

TEST(AnalysisWriters, TheHeartbeatForm) {
    AnalysisActivationContent heartbeat;
    heartbeat.name = "Heartbeat Analysis";
    heartbeat.evaluationPeriod = TimeInterval::Minutes(5);
    EXPECT_EQ(heartbeat.WriteMIME(12, {}, {}),
              "MIME-Version: 1.0\nX-Relevant-When: True\nContent-Type: multipart/digest; boundary=\"QSD12\"\n\n"
              "--QSD12\n\nSubject: Heartbeat Analysis\nX-Relevance-Evaluation-Period: 00:05:00\nX-Patchel-ID: 12\n"
              "Content-Type: application/x-vantrel-zazadivi-analysis\n\nq12: apparent registration server time\n"
              "--QSD12--\n");
    // Each of the two changes, a lower-case name and then a source Patchel under the exact name,
    // must by itself lead to the ordinary form.
    heartbeat.name = "heartbeat analysis";
    EXPECT_EQ(heartbeat.WriteMIME(12, {}, {}).find("multipart/digest"), std::string::npos) << "exact case only";
    heartbeat.name = "Heartbeat Analysis";
    heartbeat.sourcePatchelID = 3;
    EXPECT_EQ(heartbeat.WriteMIME(12, {}, {}).find("multipart/digest"), std::string::npos) << "with a source";
}

TEST(AnalysisWriters, TheOrdinaryForm) {
    AnalysisActivationContent analysis;
    // The carriage return and line feed together must become one space in the Subject header.
    analysis.name = "Disk\r\nusage";
    const std::string head =
        "MIME-Version: 1.0\nContent-Type: multipart/related; boundary=\"QSD9\"; "
        "type=\"application/x-vantrel-zazadivi-analysis\"\nSubject: Disk usage\nX-Patchel-ID: 9\n"
        "X-Relevant-When: version of client >= \"6.0.0.0\"\n";
    // Without references the text is the headers, a blank line and the closing delimiter.
    EXPECT_EQ(analysis.WriteMIME(9, {}, {}), head + "\n--QSD9--\n") << "no references";

    analysis.sourcePatchelID = 77;
    analysis.sourceSiteURL = "http://sites.example/support";
    // With a source and no references, the context lines join the analysis's own headers, ahead of
    // the blank line.
    EXPECT_EQ(analysis.WriteMIME(9, {}, {}),
              head + "Site-Context: http://sites.example/support\nPatchel-Context: 77\n\n--QSD9--\n");

    // Of the three references only this one has both a listed site and a result. The map keys 1 to
    // 3 do not show up in the text.
    analysis.properties[1] = {5, 77, 2};
    analysis.properties[2] = {5, 77, 3};  // no result: left out
    analysis.properties[3] = {6, 10, 1};  // a site the list lacks: left out
    // The node {5, 77, 1, 100} differs from the first reference only in its property ID, so a
    // lookup that ignored that key would give 100, not 200. The second reference fails a
    // requirement in WriteMIME, so this test relies on that call carrying on afterwards.
    const std::string text =
        analysis.WriteMIME(9, {{5, "http://sites.example/support"}}, {{5, 77, 1, 100}, {5, 77, 2, 200}});
    EXPECT_EQ(text, head +
                        "\n--QSD9\nContent-Type: application/x-vantrel-zazadivi-property-reference\n"
                        "Site-Context: http://sites.example/support\nPatchel-Context: 77\nX-Property-ID: 2\n"
                        "X-Result-ID: 200\n\n--QSD9--\n")
        << "the references carry the context, not the analysis";
}

TEST(AnalysisWriters, APropertyAsAnAnalysisTemplate) {
    RetrievedPropertyContent property("Uptime", "uptime of operating system", 2);
    property.keepStatistics = true;
    property.evaluationPeriod = TimeInterval::Hours(6);
    const std::string text = MakeRetrievedPropertyMIME(property, 41);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    // It stops before the boundary, whose value the test does not fix.
    EXPECT_EQ(text.rfind("X-Patchel-ID: 41\nContent-Type: multipart/related; boundary = \"", 0), 0u) << text;
    // The last entry begins with a line break to show that the relevance stands on a line of its
    // own.
    for (const char* line :
         {"Content-Type: application/x-vantrel-analysis-template\n",
          "Content-Type: application/x-vantrel-zazadivi-property\n", "Subject: Uptime\n", "X-Property-ID: 1\n",
          "X-Relevance-Evaluation-Period: 06:00:00\n", "X-Keep-Statistics: True\n", "\nuptime of operating system\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    // With the flag and the period unset, both headers must be missing altogether, not present
    // with an empty value.
    RetrievedPropertyContent plain("Uptime", "uptime", 2);
    const std::string without = MakeRetrievedPropertyMIME(plain, 41);
    EXPECT_EQ(without.find("X-Keep-Statistics"), std::string::npos);
    EXPECT_EQ(without.find("X-Relevance-Evaluation-Period"), std::string::npos);
}

// The order is part of what is checked: the first, the last and, at index 4, the BIOS entry. The
// string comparisons look at characters, not at pointers.
TEST(AnalysisWriters, DefaultProperties) {
    const auto& defaults = DefaultRetrievedProperties();
    ASSERT_EQ(defaults.size(), 7u);
    EXPECT_STREQ(defaults.front().name, "User Name");
    EXPECT_STREQ(defaults.back().name, "Subnet Address");
    EXPECT_STREQ(defaults[4].relevance, "if exists bios then bios as string else \"<n/a>\"");
}

}  // namespace
