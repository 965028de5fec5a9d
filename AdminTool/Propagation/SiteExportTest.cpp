/*
 * Runs the exporter against a test deployment and checks the files, version records and failure
 * messages it produces. The fixture's Export loads a new provider, exports into a new directory
 * and returns its path, so a test can change the database and export again. The tests cover the
 * master action site, an operator site, long file names and a signature broken on purpose. The
 * last test needs no database and checks ID formatting and failure texts at their limits.
 */
#include "AdminTool/Propagation/SiteExport.h"

#include <gtest/gtest.h>

#include "AdminTool/Propagation/DeploymentTestSupport.h"
#include "AdminTool/Propagation/PropagationDriver.h"
#include "Database/Queries/Objects/SiteFiles.h"
#include "Database/Queries/Sites/Certificates.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Signing/CertificateSetEncoding.h"
#include "Sharewell/Signing/CertificateSetEncodingInternal.h"
#include "Sharewell/TestSupport/CaseName.h"

namespace {

using deployment_test::DeploymentTest;
using deployment_test::ReadText;
using deployment_test::WriteText;

// Collects the names directly in the directory, without descending into folders. As a set it lets
// a test check with count both for files that must be there and for files that must not.
std::set<std::string> FilesOf(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class SiteExportTest : public DeploymentTest {
protected:
    // Exports the site with a provider loaded now.
    std::string Export(const PropagationSite& site, FileVersionMap* versions = nullptr) {
        // The provider is loaded anew for each export, so objects added or changed since an
        // earlier export in the same test are seen.
        DatabaseConnectionPropagationDataProvider provider(*connection_, Now());
        provider.Load();
        // The counter gives each export a directory of its own, "1", "2" and so on, so files of an
        // earlier export cannot satisfy or spoil a later check.
        const std::string directory = folder_.GetLocation().GetSystemPath() + "/" + std::to_string(++exports_);
        std::filesystem::create_directories(directory);
        DummyStatusUpdater status;
        const ZonedTime epoch = FetchLatestObject(*connection_, kActionSiteName, 0, false).CreationTime;
        VNTMIMEExporter exporter(masthead_, site, *connection_, status, Now(), epoch, FileLocation(directory),
                                 provider);
        exporter.ExportMIME();
        // Reached only when ExportMIME did not throw, so after a failed export the caller's map
        // keeps what it held.
        if (versions != nullptr) *versions = exporter.GetVersionMap();
        lastStatus_ = status.GetStatusText();
        return directory;
    }

    TemporaryDirectory folder_;
    int exports_ = 0;
    std::string lastStatus_;
};

// Covers selection as well as content: objects that belong to the site are written with their
// signed text unchanged, and an operator's action and an unlisted file object are left out.
TEST_F(SiteExportTest, TheMasterActionSite) {
    const DatabaseObject action = AddAction(40, "Restart", admin_);
    const DatabaseObject property = AddProperty(41, "Uptime", admin_);
    AddAction(42, "Jane's own", jane_, "jane");
    const TemporaryFile relays;
    WriteText(relays.GetLocation().GetSystemPath(), "relay list");
    CreateSiteFile(*connection_, kActionSiteName, "Relays.dat", relays.GetLocation());
    // Same contents as Relays.dat under another name, so the name alone decides that it is not
    // exported.
    CreateSiteFile(*connection_, kActionSiteName, "other.dat", relays.GetLocation());

    FileVersionMap versions;
    const std::string directory = Export(PropagationSite::MasterActionSite(), &versions);
    const std::set<std::string> files = FilesOf(directory);
    for (const char* name : {"Action 40.pxf", "Question 41.pxf", "Relays.dat", "ActionSite.apxm", "ActionSiteEpoch.txt",
                             "CertStore.dat"}) {
        EXPECT_EQ(files.count(name), 1u) << name;
    }
    EXPECT_EQ(files.count("Action 42.pxf"), 0u) << "an operator's action stays in the operator's site";
    EXPECT_EQ(files.count("other.dat"), 0u) << "only the client files of the master action site";
    EXPECT_EQ(ReadText(directory + "/Action 40.pxf"), action.GetFieldText("SMIME"));
    EXPECT_EQ(ReadText(directory + "/Question 41.pxf"), property.GetFieldText("SMIME"));
    EXPECT_EQ(ReadText(directory + "/Relays.dat"), "relay list");
    EXPECT_EQ(ReadText(directory + "/ActionSite.apxm"), ReadText(mastheadFile_));
    const std::string epoch = ReadText(directory + "/ActionSiteEpoch.txt");
    // "dd Mon yyyy hh:mm:ss" is 2 + 1 + 3 + 1 + 4 + 1 + 8 = 20 characters, with the day padded to
    // two digits and no line break at the end.
    EXPECT_EQ(epoch.size(), 20u) << epoch;
    EXPECT_EQ(epoch.find('\n'), std::string::npos);

    // The certificates that sign the site: the administrator's and the site's.
    const AutoX509Stack certificates = ReadX509StackFile(FileLocation(directory + "/CertStore.dat"));
    EXPECT_EQ(certificates.Size(), 2u);
    for (std::size_t i = 0; i < certificates.Size(); ++i) {
        const std::string name = GetCertificateSHA1Hash(certificates.At(i)).ToHex() + "_crt.dat";
        EXPECT_EQ(files.count(name), 1u) << name;
    }
    ASSERT_EQ(versions.count("Action 40.pxf"), 1u);
    // The record carries the version of the action object itself, not that of the new site.
    EXPECT_EQ(versions["Action 40.pxf"].currentVersion, LoadObject(*connection_, kActionSiteName, 40, false).Version);
    EXPECT_FALSE(versions["Action 40.pxf"].firstVersion.IsZero());
    EXPECT_EQ(versions.count("CertStore.dat"), 0u) << "the client gives it the epoch and the new version";
}

TEST_F(SiteExportTest, AnOperatorSiteGetsOnlyItsOperatorsContent) {
    AddAction(40, "Restart", admin_);
    AddAction(42, "Jane's own", jane_, "jane");
    // The name is given in capitals while the action was issued in lower case, so the export finds
    // the action only if the comparison ignores case.
    const std::string directory = Export(PropagationSite::OperatorSite("JANE"));
    const std::set<std::string> files = FilesOf(directory);
    EXPECT_EQ(files.count("Action 42.pxf"), 1u) << "operator names compared without case";
    for (const char* name : {"Action 40.pxf", "ActionSite.apxm", "ActionSiteEpoch.txt", "Relays.dat"}) {
        EXPECT_EQ(files.count(name), 0u) << name;
    }
    EXPECT_EQ(files.count("CertStore.dat"), 1u);
}

TEST_F(SiteExportTest, LongNamesAndActionsThatDoNotVerify) {
    AddAction(40, "Restart", admin_);
    // Set before Export because the exporter reads this field in its constructor. ID 40 has a zero
    // top byte, which gives the "00-" in the name.
    SetAdminField(*connection_, "Z:use701ActionSiteFileNames", "true");
    EXPECT_EQ(FilesOf(Export(PropagationSite::MasterActionSite())).count("Action 00-40.pxf"), 1u);

    // An action whose signed text was changed after it was signed.
    AddAction(43, "Changed", admin_);
    DatabaseObject changed = LoadObject(*connection_, kActionSiteName, 43, false);
    std::string text = changed.GetFieldText("SMIME");
    // Both texts are 13 characters long, so the length of the signed text stays the same and just
    // its content no longer matches the signature. If the searched text were absent, replace would
    // throw and the test would fail here.
    text.replace(text.find("action script"), 13, "altered thing");
    changed.SetFieldText("SMIME", ConstData(text));
    CheckInObject(*connection_, changed);
    try {
        Export(PropagationSite::MasterActionSite());
        ADD_FAILURE() << "a signature that does not verify";
    } catch (const InvalidActionsException& failure) {
        // Action 40 is exported in the same run and still verifies, so exactly the changed action
        // may be in the set.
        EXPECT_EQ(failure.GetFailed(), ObjectIDSet{43});
        EXPECT_STREQ(failure.what(),
                     "The signatures on the following actions and/or analyses could not be verified.\nYou must stop "
                     "the actions/analyses and if necessary, restart them.\n\n43; \n");
    }
}

// The ID cases sit on both sides of the 24-bit limit: 0xFFFFFF still has the short form, while
// 0x05000012 is split as "05-18" whether or not long names are on.
TEST(SiteExportTexts, IDsAndFailureLists) {
    struct Case {
        std::uint32_t id;
        bool longNames;
        const char* text;
    };
    for (const Case& test : {Case{18, false, "18"}, Case{18, true, "00-18"}, Case{0x05000012, false, "05-18"},
                             Case{0x05000012, true, "05-18"}, Case{0xFFFFFF, false, "16777215"}}) {
        EXPECT_EQ(FormatExportID(test.id, test.longNames), test.text) << test.id;
    }
    // Fifty IDs are the most that are listed. Adding the 51st below switches the same exception to
    // the message that gives just the number.
    ObjectIDSet fifty;
    for (std::uint32_t id = 1; id <= 50; ++id) fifty.insert(id);
    const std::string listed = InvalidPatchelsException(fifty).what();
    EXPECT_EQ(listed.rfind("The signatures on the following custom Patchels/Tasks could not be verified.\n", 0), 0u);
    EXPECT_NE(listed.find("1; 2; "), std::string::npos);
    fifty.insert(51);
    EXPECT_STREQ(InvalidPatchelsException(fifty).what(),
                 "The signatures on 51 custom Patchels/Tasks could not be verified.\nYou must delete or re-sign the "
                 "invalidly signed Patchels/Tasks.\n\n");
    // A property entry shows its name in parentheses after the ID, and the list ends with the
    // separator and a newline.
    EXPECT_STREQ(InvalidPropertiesException({{7, "Uptime"}}).what(),
                 "The signatures on the following retrieved properties could not be verified.\nYou must re-sign the "
                 "retrieved properties before propagating.\n\n7 (Uptime); \n");
}

}  // namespace
