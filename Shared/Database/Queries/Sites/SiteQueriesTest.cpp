/*
 * Runs the site queries against a test database, mostly by writing rows through the library or raw
 * SQL, reading them back and comparing. Raw SQL sets up states that the write functions are not
 * used for here, such as deleted rows or grants from another server. Several tests reuse a filled
 * map on purpose, to show whether a fetch empties it or adds to it. The certificate test instead
 * hands its result to the openssl program, so that the encoding is judged by an independent
 * reader.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/Sites/AdminFields.h"
#include "Database/Queries/Sites/CustomSites.h"
#include "Database/Queries/Sites/CustomSitesInternal.h"
#include "Database/Queries/Sites/Dashboards.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Database/Queries/Sites/SiteReadsInternal.h"
#include "Database/Queries/Sites/SiteWrites.h"
#include "Database/Queries/Sites/SiteWritesInternal.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Sharewell/CodePage/TextConversion.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// Adds helpers for patchel objects and users to the database fixture; the tests choose the user
// IDs themselves because their SQL refers to them.
class SiteQueriesTest : public QueryDatabaseTest {
protected:
    // Object IDs run from 1 to count on each call, so a second call for the same site name would
    // reuse the same IDs instead of adding more objects.
    void AddPatchels(const std::string& site, int count) {
        for (int i = 1; i <= count; ++i) {
            DatabaseObject patchel(
                CPropertiesRow(site, static_cast<std::uint32_t>(i), true, ManyVersion(), 0, ZonedTime(), "", 0, "P"));
            WriteObject(*connection_, patchel);
        }
    }
    // Three values vary and are bound in the order ID, name, deleted flag; the rest are fixed
    // literals that the tests do not depend on.
    void AddUser(std::int32_t id, const std::string& name, bool deleted = false) {
        ODBCStatement statement(Handle());
        ODBCParameters parameters(statement);
        parameters.Integer(id);
        parameters.Text(name);
        parameters.SmallInteger(static_cast<std::int16_t>(deleted ? 1 : 0));
        statement.ExecuteDirect(
            "insert into USERINFO (UserID, Username, IsMaster, IsDeleted, UserCreationTime, LastLoginTime, "
            "UnmanagedAssetPrivilege, ManyVersion) values (?, ?, 0, ?, '2024-01-01', '2024-01-02', 2, '\\x00000001')");
    }
};

// Covers how a site's number suffix is split off, how patchels are counted under the right suffix,
// and which map entries survive a second read.
TEST_F(SiteQueriesTest, SitesWithTheirDecorationsAndPatchelCounts) {
    AddSite(3, "Updates__3", "http://sites.example/updates");
    AddSite(4, "Empty", "http://sites.example/empty");
    AddSite(5, "Gone__1", "http://sites.example/gone", true);
    // Ten patchels under the older suffix 2 and seven under the site's own suffix 3: the expected
    // count of 7 shows that older content is neither added (17) nor preferred (10).
    AddPatchels("Updates__2", 10);
    AddPatchels("Updates__3", 7);
    AddPatchels("Empty", 2);
    // The last argument is built with an explicit length of 2, since a plain C string would end at
    // its leading zero byte. The quotes and the percent sign check that text is stored unaltered.
    SubscribeSite(*connection_, 6, "http://sites.example/new%20site", ConvertUTF8ToAnsi("Caf\xC3\xA9"), "masthead",
                  "subscribe \"text\" 100%", "", std::string("\0\1", 2));

    SiteRecordMap sites;
    GetSites(*connection_, sites, false);
    ASSERT_EQ(sites.count(5), 0u);
    EXPECT_EQ(sites.at(3).NameSuffix, 3u);
    EXPECT_EQ(sites.at(3).ContentNameSuffix, 3u);
    EXPECT_EQ(sites.at(3).PatchelCount, 7u);
    EXPECT_EQ(sites.at(3).OldSiteID, 3) << "a NULL old ID is the site's own";
    EXPECT_EQ(sites.at(4).PatchelCount, 2u) << "objects under the undecorated name count";
    EXPECT_EQ(sites.at(1).PatchelCount, 0u);
    EXPECT_EQ(sites.at(6).UndecoratedName, ConvertUTF8ToAnsi("Caf\xC3\xA9"));
    EXPECT_EQ(sites.at(6).SubscribeSMIME, "subscribe \"text\" 100%");
    EXPECT_EQ(sites.at(6).SubscriptionGroup, std::string("\0\1", 2));

    // ID 99 has no row in the database, so it can remain just because GetSites does not empty the
    // map. The same call now reads deleted sites too, which brings in site 5.
    sites[99] = SiteRecord();
    GetSites(*connection_, sites, true);
    EXPECT_EQ(sites.count(99), 1u) << "entries not read stay";
    EXPECT_TRUE(sites.at(5).IsDeleted);

    UnsubscribeSite(*connection_, "http://sites.example/new%20site", "bye");
    // Needed for the check below: site 6 is still in the map from the earlier reads, and GetSites
    // would leave it there.
    sites.clear();
    GetSites(*connection_, sites, false);
    EXPECT_EQ(sites.count(6), 0u);
}

TEST_F(SiteQueriesTest, ExternalSiteVisibility) {
    AddSite(3, "Updates__1", "http://sites.example/updates");
    AddSite(4, "Tools__1", "http://sites.example/tools");
    ShowAllExternalSitesToAll(*connection_);
    SiteVisibility some;
    // The apostrophe in the second name would break a statement that pasted names between quotes.
    some.VisibleToUsers[4] = {"ann", "o'brien"};
    ShowExternalSites(*connection_, some);
    // Hides site 4 from one of its two users, so that the read must leave that row out while
    // keeping the other.
    UpdateExternalSiteVisibility(*connection_, 4, "ann", false, false);
    // The stale entry 77 must be gone afterwards, unlike in GetSites, where old entries stay.
    std::set<SiteID> all = {77};
    std::map<SiteID, std::set<std::string>> users;
    GetExternalSiteVisibility(*connection_, all, users);
    EXPECT_EQ(all, (std::set<SiteID>{3, 4})) << "the action site is not shown; old entries are cleared";
    // Site 4 is in both results: visibility to all and rows for single users are recorded side by
    // side.
    EXPECT_EQ(users.at(4), (std::set<std::string>{"o'brien"}));
}

// Stores fields from text and from a file, then reads them back singly, all together and by
// prefix, and ends with the on/off settings kept in such fields.
TEST_F(SiteQueriesTest, AdminFields) {
    test_support::TemporaryFolder directory;
    const std::string source = directory.Path("masthead.afxm");
    // Binary mode keeps the carriage returns and line feeds as written on platforms that translate
    // them, so the later comparison is byte for byte.
    std::ofstream(source, std::ios::binary) << "MIME-Version: 1.0\r\nX: \"quoted\" 50%\r\n";
    SetAdminFieldFromFile(*connection_, "Masthead", source);
    SetAdminField(*connection_, "Z:allowOfferCreation", "true");
    // Two edge cases of the prefix: "Z:" matches and leaves an empty name, while "Z" is too short
    // to match and must be left out.
    SetAdminField(*connection_, "Z:", "empty name");
    SetAdminField(*connection_, "Z", "no prefix");
    SetAdminField(*connection_, "Empty", "");
    SaveAdminFieldToFile(*connection_, "Masthead", directory.Path("copy"));
    EXPECT_TRUE(FilesIdentical(source, directory.Path("copy")));
    EXPECT_EQ(GetAdminField(*connection_, "Empty"), "");
    EXPECT_THROW(GetAdminField(*connection_, "Missing"), NoSuchAdminFieldException);

    const std::map<std::string, std::string> prefixed = GetPrefixedAdminFields(*connection_);
    EXPECT_EQ(prefixed, (std::map<std::string, std::string>{{"", "empty name"}, {"allowOfferCreation", "true"}}));
    // The five are Masthead, Z:allowOfferCreation, Z:, Z and Empty.
    EXPECT_EQ(GetAllAdminFields(*connection_).size(), 5u);

    EXPECT_FALSE(UsePre70ClientCompatibleMIME(*connection_));
    // Just the exact text "true" switches the setting on; another letter case, a trailing space or
    // another word leaves it off.
    for (const char* text : {"True", "true ", "yes"}) {
        SetAdminField(*connection_, "Z:use701ActionSiteFileNames", text);
        EXPECT_FALSE(Use701ActionSiteFileNames(*connection_)) << text;
    }
    SetAdminField(*connection_, "Z:use701ActionSiteFileNames", "true");
    EXPECT_TRUE(Use701ActionSiteFileNames(*connection_));
    DeleteAdminField(*connection_, "Z:use701ActionSiteFileNames");
    // Deleting a field that is already gone must not throw.
    DeleteAdminField(*connection_, "Z:use701ActionSiteFileNames");
    EXPECT_FALSE(Use701ActionSiteFileNames(*connection_));
}

// Follows one site, Alpha, through its readers and writers, with a deleted user mixed into each
// step to show that such rows are left out.
TEST_F(SiteQueriesTest, CustomSitesReadersAndWriters) {
    AddUser(1, "ann");
    AddUser(2, "Bob");
    AddUser(3, "gone", true);
    // Beta is created by the deleted user 3, so it must be listed without a creator name. Gamma is
    // marked deleted just below, which leaves two sites to read.
    Execute(
        "insert into CUSTOM_SITES (Sitename, CreatorUserID, CreationDate, IsGloballyReadable, SiteDescription) "
        "values ('Alpha', 1, '2024-05-06 07:08:09', 1, 'first \"site\" 100%'), "
        "('Beta', 3, '2024-05-06', 0, ''), ('Gamma', 1, '2024-05-06', 0, 'x')");
    Execute("update CUSTOM_SITES set IsDeleted = 1 where Sitename = 'Gamma'");
    Execute("insert into CUSTOM_SITE_READERS (Sitename, UserID) values ('Alpha', 1), ('Alpha', 2), ('Alpha', 3)");

    CustomSiteMap sites;
    FetchCustomSites(sites, *connection_);
    ASSERT_EQ(sites.size(), 2u);
    // The lookup in capitals works because the map compares site names without regard to case.
    const CustomSite& alpha = sites.at(CustomSiteName("ALPHA"));
    EXPECT_EQ(alpha.CreatorUserName, "ann");
    EXPECT_EQ(alpha.Description, "first \"site\" 100%");
    EXPECT_EQ(alpha.CreationDate.hour, 7);
    EXPECT_TRUE(alpha.IsGloballyReadable);
    EXPECT_EQ(sites.at(CustomSiteName("Beta")).CreatorUserName, "") << "a deleted creator";

    CustomSiteReaderMap readers;
    FetchCustomSiteReaders(readers, *connection_);
    // The lookup in the set ignores case, but comparing two sets uses plain string equality, so
    // this also checks the spelling "Bob".
    EXPECT_EQ(readers.at(CustomSiteName("Alpha")), (UserNameSet{"ann", "Bob"}));

    CommandLinePKI pki;
    const CommandLinePKI::Identity ann = pki.MakeOperator("ann", "Operator", 7, "ann");
    InsertCustomSiteWriter(*connection_, "Alpha", 1, true, 9, std::nullopt, ann.certificate.Get(),
                           pki.Stack({&pki.Site(), &pki.Authority()}));
    // A second grant for the same user and site, now with an owner (4) instead of a master
    // operator (9) as authorizer.
    InsertCustomSiteWriter(*connection_, "Alpha", 1, false, std::nullopt, 4, ann.certificate.Get(), AutoX509Stack());
    InsertCustomSiteWriter(*connection_, "Alpha", 3, false, std::nullopt, std::nullopt, ann.certificate.Get(),
                           AutoX509Stack());
    // Written by hand to stand for a grant from server 1. Its certificate is not a real one, which
    // works because the fetch does not parse the text.
    Execute(
        "insert into CUSTOM_SITE_WRITERS (Sitename, UserID, IsOwner, Certificate, ServerID) "
        "values ('Alpha', 1, 0, 'other server', 1)");
    CustomSiteWriterMap writers;
    FetchCustomSiteWriters(writers, *connection_);
    const auto& alphaWriters = writers.at(CustomSiteName("alpha"));
    ASSERT_EQ(alphaWriters.size(), 1u) << "a deleted user's grant is not read";
    const CustomSiteWriterEntry& entry = alphaWriters.at("ANN");
    // Three rows were written for this user but two grants are expected: one under server 0, where
    // the inserts above land, and one under server 1.
    ASSERT_EQ(entry.Grants.size(), 2u);
    EXPECT_EQ(entry.Grants.at(1).Certificate, "other server");
    EXPECT_EQ(entry.Grants.at(0).Certificate.rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
    // Holds whichever of the two inserts supplied the grant, as each gives one of the two
    // authorizers.
    EXPECT_TRUE(entry.Grants.at(0).AuthorizingMasterOperatorID || entry.Grants.at(0).AuthorizingOwnerID);
    EXPECT_EQ(entry.Grants.at(0).SupportingCerts.front(), '\n');

    // The name is given in another letter case than it was stored in, and the grants of both
    // servers must go.
    DeleteCustomSiteWriter(*connection_, "alpha", 1);
    // The filled map is passed again without clearing, since this fetch empties it first. The
    // deleted user's grant must still be left out for the map to be empty.
    FetchCustomSiteWriters(writers, *connection_);
    EXPECT_TRUE(writers.empty());
}

// Writes the same site name twice, the second time over a row marked deleted, and checks that the
// new values replace the old.
TEST_F(SiteQueriesTest, WrittenCustomSitesReadBack) {
    AddUser(1, "ann");
    WriteCustomSite(*connection_, "Web Team", 1, ZonedTime{2026, 12, 18, 9, 30, 0, 0}, true, "the \"web\" team");
    CustomSiteMap sites;
    FetchCustomSites(sites, *connection_);
    ASSERT_EQ(sites.size(), 1u);
    const CustomSite& site = sites.at(CustomSiteName("web team"));
    EXPECT_EQ(site.Name.GetName(), "Web Team");
    EXPECT_EQ(site.CreatorUserName, "ann");
    EXPECT_EQ(site.CreationDate.hour, 9);
    EXPECT_TRUE(site.IsGloballyReadable);
    EXPECT_EQ(site.Description, "the \"web\" team");

    // A deleted site of that name is made live again with the new values.
    Execute("update CUSTOM_SITES set IsDeleted = 1");
    // The day, the flag and the description all differ from the first write, so values left over
    // from the old row would show.
    WriteCustomSite(*connection_, "Web Team", 1, ZonedTime{2026, 12, 19, 9, 30, 0, 0}, false, "");
    FetchCustomSites(sites, *connection_);
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_FALSE(sites.begin()->second.IsGloballyReadable);
    EXPECT_EQ(sites.begin()->second.CreationDate.day, 19);
}

// Turns the stored text back into DER and has openssl parse it, which checks the layout without
// using the library's own decoding.
TEST_F(SiteQueriesTest, SupportingCertificatesReadBackWithOpenSSL) {
    CommandLinePKI pki;
    const std::string text = EncodeSupportingCertificates(pki.Stack({&pki.Site(), &pki.Authority()}));
    ASSERT_EQ(text.substr(0, 1), "\n");
    // The first of these line feeds ends the last base64 line, the second closes the whole text.
    ASSERT_EQ(text.substr(text.size() - 2), "\n\n");
    std::string base64;
    for (char c : text) {
        if (c != '\n') base64 += c;
    }
    EXPECT_EQ(base64.find('='), std::string::npos) << "no padding";
    while (base64.size() % 4 != 0) base64 += '=';
    // By now the padding is back, as the decoder expects groups of four characters: a text of 4n +
    // 2 characters got two equals signs, one of 4n + 3 got one.
    test_support::TemporaryFolder directory;
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before openssl opens it.
    std::ofstream(directory.Path("set.b64")) << base64;
    std::string output;
    ASSERT_EQ(RunProgram({"openssl", "base64", "-d", "-A", "-in", directory.Path("set.b64"), "-out",
                          directory.Path("set.der")},
                         output),
              0)
        << output;
    ASSERT_EQ(RunProgram({"openssl", "asn1parse", "-inform", "DER", "-in", directory.Path("set.der")}, output), 0);
    // This is how openssl prints the tag byte 0xA1 that opens the set.
    EXPECT_NE(output.find("cont [ 1 ]"), std::string::npos) << output;
    EXPECT_NE(output.find("Test Site"), std::string::npos);
    EXPECT_NE(output.find("Test License Authority"), std::string::npos);
}

// Checks first which dashboard values a user may see, then which objects count as web reports.
TEST_F(SiteQueriesTest, DashboardsAndWebReports) {
    // The \x form gives raw bytes, here 00 and ff, so the layout value also tests a zero byte. The
    // title row belongs to ann but is public, so it must appear under Public.
    Execute(
        "insert into DASHBOARDDATA (DashboardID, UserName, IsPrivate, Name, Value) values "
        "('Patches', 'ann', 1, 'layout', '\\x00ff'), ('Patches', 'bob', 1, 'layout', '\\x01'), "
        "('Patches', 'ann', 0, 'title', 'public'), ('Other', 'bob', 0, 'x', 'y')");
    DashboardMap dashboards;
    FetchDashboardData(*connection_, dashboards, "ann");
    EXPECT_EQ(dashboards.at("Patches").Private.at("ann").at("layout"), std::string("\0\xff", 2));
    EXPECT_EQ(dashboards.at("Patches").Private.count("bob"), 0u);
    EXPECT_EQ(dashboards.at("Patches").Public.at("title"), "public");
    DashboardMap publicOnly;
    FetchPublicDashboardData(*connection_, publicOnly);
    EXPECT_EQ(publicOnly.size(), 2u);
    EXPECT_TRUE(publicOnly.at("Patches").Private.empty());

    AddSite(3, "Reports__1", "http://sites.example/reports");
    AddSite(4, "Old__1", "http://sites.example/old", true);
    test_support::TemporaryFolder directory;
    std::ofstream(directory.Path("report")) << "<report/>";
    // Of these three, one qualifies: b.txt has the wrong ending and c.vntwrpt belongs to a deleted
    // site.
    for (const auto& [site, id, name] : std::vector<std::tuple<std::string, std::uint32_t, std::string>>{
             {"Reports__1", 5, "a.vntwrpt"}, {"Reports__1", 6, "b.txt"}, {"Old__1", 7, "c.vntwrpt"}}) {
        DatabaseObject file(CPropertiesRow(site, id, false, ManyVersion(), 0, ZonedTime(), "", kContentTypeFile, name));
        WriteObject(*connection_, file, FileLocation(directory.Path("report")));
    }
    // Gives the second expected file, which comes from the local objects of the action site.
    CreateSiteFile(*connection_, kActionSiteName, "local.vntwrpt", directory.Path("report"));
    std::vector<WebReportFile> files;
    FetchWebReportFiles(*connection_, files, 12);
    ASSERT_EQ(files.size(), 2u);
    // Both expected files hold the same bytes, so the check does not depend on the order of the
    // rows.
    EXPECT_EQ(files[0].Bytes, "<report/>");
    EXPECT_EQ(files[0].ID.DatabaseID, NullableID(12));
    EXPECT_TRUE(files[0].ID.FromServerDatabase);
}

}  // namespace
