/*
 * Tests the order of wizard IDs and the store's loading, reloading and dropping of sites against
 * real files in a test folder. The fixture makes a "site" folder, a store that uses the shipped
 * schema, and a counter of change signals. A test writes index or wizard files there, calls
 * LoadSite with a site number of its choice and looks wizards up through IndexID. Tests of refused
 * files also capture the "critical" log. Since the folder is passed with the number, one folder
 * can stand for several sites.
 */
#include "Store/Wizard/WizardStore.h"

#include <gtest/gtest.h>

#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/Log/LogTestSupport.h"

namespace {

class WizardStoreTest : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        MakeDirectory("site");
        // The schema the web-reports server ships.
        store_ = std::make_unique<WizardStore>(FileLocation(VNT_WIZARD_SCHEMA_FOLDER));
        // Connected before any load, so signals_ counts every signal the test causes.
        connection_ = store_->GetChangeSignal().connect([this] { ++signals_; });
    }

    // Builds the key the store should have used; it needs no such file to exist, as only the path
    // is compared.
    WizardID IndexID(std::int32_t site, const std::string& relative) const {
        return WizardID{site, FileLocation::FileLocationJoin(Location("site"), relative.c_str())};
    }

    std::unique_ptr<WizardStore> store_;
    int signals_ = 0;
    // Declared last and so destroyed first, while the counter its callback changes and the store
    // still exist.
    ScopedSignalConnection connection_;
};

}  // namespace

TEST(WizardID, OrdersBySiteThenPathIgnoringCase) {
    // The paths alone would sort differently: "z" would be last and the ID without a site level
    // with "A", so the result shows that the site decides first.
    const WizardID b{3, "b"}, capitalA{3, "A"}, z{1, "z"}, noSite{std::nullopt, "a"};
    std::vector<WizardID> ids = {b, capitalA, z, noSite};
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<WizardID>{z, capitalA, b, noSite}));
    // Equality is derived from the order, so it ignores case as well.
    EXPECT_EQ((WizardID{3, "PATH"}), (WizardID{3, "path"}));
}

TEST_F(WizardStoreTest, IndexLinesBecomeWizards) {
    MakeDirectory("site/wizards");
    // Mixes the line ends "\r\n", "\n" and "\r", and leaves the last line without one, so that End
    // has to process it.
    WriteFile("site/TaskWizardIndex.twi",
              "My Wizard=wizards/a.html\r\n"
              "a=b=c\n"
              "hide patchel messages and tasks wizard=x.html\n"
              "no equals sign\r"
              "Second=wizards\\a.html\n"
              "Dots=./wizards/../c.html");
    store_->LoadSite(5, Location("site"));
    EXPECT_EQ(signals_, 1);
    // Six lines leave three wizards: the hidden name and the line without '=' are skipped, and
    // "Second" repeats the path of "My Wizard".
    ASSERT_EQ(store_->GetWizards().size(), 3u);

    // Looked up with a backslash though the first line used a slash: both spellings must lead to
    // one key.
    const Wizard& wizard = store_->Get(IndexID(5, "wizards\\a.html"));
    EXPECT_EQ(wizard.GetTitle(), "My Wizard");  // the second line of that path does not replace it
    EXPECT_EQ(wizard.GetDashboardID(), "My Wizard");
    EXPECT_EQ(wizard.GetMenu(), "Wi&zards");
    EXPECT_EQ(wizard.GetNavBar(), "Wizards");
    EXPECT_TRUE(wizard.GetRequiresAuthoring());
    EXPECT_TRUE(wizard.GetPre60Flag());
    EXPECT_TRUE(store_->Contains(IndexID(5, "b=c")));
    // "./wizards/../c.html" must be resolved to "c.html" before it becomes part of the key.
    EXPECT_TRUE(store_->Contains(IndexID(5, "c.html")));
    EXPECT_FALSE(store_->Contains(IndexID(5, "x.html")));
    // The path is stored for site 5, so asking for site 6 shows that the site is part of the key.
    EXPECT_THROW(store_->Get(IndexID(6, "c.html")), NoSuchWizardID);
}

TEST_F(WizardStoreTest, WizardFilesAreReadAfterValidation) {
    // Covers the reading rules in one document: a second hook, a menu in parentheses, two pages
    // without a name and escaped markup in a page.
    WriteFile("site/one.rir",
              "<Wizard><UIHook Menu=\"(none)\" NavBar=\"Tools\" LaunchType=\"Document\" RequiresAuthoring=\"no\"/>"
              "<UIHooks Menu=\"Later\"/><Title>One</Title><DefaultPage>p</DefaultPage>"
              "<Page><Title>T1</Title><HTML>h1</HTML></Page><Page><HTML>h2</HTML></Page>"
              "<Page Name=\"p\"><Title>Named</Title><HTML>&lt;b&gt;</HTML></Page></Wizard>");
    WriteFile("site/untitled.rir", "<Wizard/>");
    // Well-formed, but its document element is not "Wizard"; the next file is not even
    // well-formed. Both are skipped without stopping the load.
    WriteFile("site/invalid.rir", "<Other/>");
    WriteFile("site/broken.rir", "<Wizard>");
    store_->LoadSite(2, Location("site"));

    ASSERT_EQ(store_->GetWizards().size(), 2u);
    const Wizard& one = store_->Get(IndexID(2, "one.rir"));
    EXPECT_EQ(one.GetTitle(), "One");
    // The Title element leaves the dashboard ID at the file's leaf name.
    EXPECT_EQ(one.GetDashboardID(), "one.rir");
    // "(none)" was dropped, and "Later" of the second hook did not fill the gap.
    EXPECT_EQ(one.GetMenu(), "");
    EXPECT_EQ(one.GetNavBar(), "Tools");
    EXPECT_TRUE(one.IsLaunchTypeDocument());
    EXPECT_FALSE(one.GetRequiresAuthoring());
    EXPECT_FALSE(one.GetPre60Flag());
    ASSERT_EQ(one.GetPages().size(), 2u);
    // The second page without a name replaced the first: its HTML is "h2", and the title "T1" is
    // gone because the second page has none.
    EXPECT_EQ(one.GetPages().at(""), (WizardPage{"h2", "", ""}));
    EXPECT_EQ(one.GetPages().at("p"), (WizardPage{"<b>", "Named", "p"}));

    const Wizard& untitled = store_->Get(IndexID(2, "untitled.rir"));
    EXPECT_EQ(untitled.GetTitle(), "untitled.rir");
    EXPECT_TRUE(untitled.GetRequiresAuthoring());
}

// The shipped schema against the wizard file's structure: what the store
// reads, with extensions in other namespaces, passes; another document
// element, markup where the store reads a text, and elements or attributes
// the format does not have are refused.
TEST_F(WizardStoreTest, TheShippedSchemaTakesTheWizardFilesStructure) {
    struct Case {
        const char* name;
        const char* document;
        bool loads;
    };
    const Case cases[] = {
        {"declared",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Wizard>\n  <UIHooks Menu=\"Wizards\" "
         "NavBar=\"(Dashboards)\" RequiresAuthoring=\"1\"/>\n  <Charset>UTF-8</Charset>\n"
         "  <DashboardID>demo</DashboardID>\n  <Page Name=\"start\"><Title>Caf\xc3\xa9</Title>"
         "<HTML><![CDATA[<p>?relevance number of vnt computers?</p>]]></HTML></Page>\n</Wizard>\n",
         true},
        {"every-child",
         "<Wizard><DefaultPage>b</DefaultPage><Title>T</Title><Page Name=\"a\"/>"
         "<Page Name=\"b\"><HTML>&lt;b&gt;</HTML><Title>B</Title></Page><UIHook LaunchType=\"Dialog\"/>"
         "<Title>Later</Title></Wizard>",
         true},
        {"extensions",
         "<Wizard xmlns:x=\"urn:example:wizard-notes\" x:version=\"2\"><x:Note>any <b>markup</b></x:Note>"
         "<UIHook Menu=\"Tools\" x:icon=\"i.png\"><x:Hint/></UIHook>"
         "<Page x:kind=\"form\"><x:Layout/><HTML>h</HTML></Page></Wizard>",
         true},
        {"other-root", "<Dashboard><Title>T</Title></Dashboard>", false},
        {"markup-in-html", "<Wizard><Page><HTML><p>not escaped</p></HTML></Page></Wizard>", false},
        {"markup-in-title", "<Wizard><Title>A <i>title</i></Title></Wizard>", false},
        {"unknown-element", "<Wizard><Description>d</Description></Wizard>", false},
        {"unknown-attribute", "<Wizard><UIHook Colour=\"red\"/></Wizard>", false},
        {"page-child", "<Wizard><Page><Script>s</Script></Page></Wizard>", false},
        {"empty", "", false},
    };
    // All cases are loaded together, so this also shows that the refused files do not keep the
    // others out.
    for (const Case& c : cases) WriteFile(std::string("site/") + c.name + ".rir", c.document);
    store_->LoadSite(3, Location("site"));
    for (const Case& c : cases)
        EXPECT_EQ(store_->Contains(IndexID(3, std::string(c.name) + ".rir")), c.loads) << c.name;

    const Wizard& declared = store_->Get(IndexID(3, "declared.rir"));
    // The two UTF-8 bytes of the accented letter have become the single byte 0xE9, so page texts
    // are converted on reading.
    EXPECT_EQ(declared.GetPages().at("start").Title, "Caf\xe9");
    EXPECT_EQ(declared.GetNavBar(), "");
    const Wizard& every = store_->Get(IndexID(3, "every-child.rir"));
    // The document has two Title elements, "T" and "Later"; the last one wins, unlike with hooks.
    EXPECT_EQ(every.GetTitle(), "Later");
    EXPECT_EQ(every.GetPages().at("b"), (WizardPage{"<b>", "B", "b"}));
    EXPECT_FALSE(every.IsLaunchTypeDocument());
    // The page has no plain Name attribute, just one in another namespace, so it is stored under
    // "".
    EXPECT_EQ(store_->Get(IndexID(3, "extensions.rir")).GetPages().at("").HTML, "h");
}

// A refused file is named in the log with its reason, once while it stays
// refused for that reason, however often the site is loaded again.
TEST_F(WizardStoreTest, ARefusedWizardFileIsNamedInTheLogOnce) {
    LogCapture log({"critical"});
    WriteFile("site/good.rir", "<Wizard><Title>Good</Title></Wizard>");
    WriteFile("site/bad.rir", "<Wizard><Page><HTML><p>markup</p></HTML></Page></Wizard>");
    const std::string bad = Location("site/bad.rir").GetSystemPath();
    // Matches the message up to the reason, so a line counts whatever the reason says.
    const auto linesNaming = [&](const std::string& path) {
        std::vector<std::string> found;
        for (const std::string& line : log.Lines())
            if (line.find("The wizard file " + path + " of site 7 is not loaded: ") != std::string::npos)
                found.push_back(line);
        return found;
    };
    store_->LoadSite(7, Location("site"));
    // The second load refuses the file for the same reason and must not add a line.
    store_->LoadSite(7, Location("site"));
    EXPECT_TRUE(store_->Contains(IndexID(7, "good.rir")));
    ASSERT_EQ(linesNaming(bad).size(), 1u) << ::testing::PrintToString(log.Lines());
    // The reason has to tell where in the file the error is.
    EXPECT_NE(linesNaming(bad)[0].find("line 1"), std::string::npos) << linesNaming(bad)[0];
    EXPECT_TRUE(linesNaming(Location("site/good.rir").GetSystemPath()).empty());

    // Another reason is named again; a file mended and broken again too.
    WriteFile("site/bad.rir", "<Wizard>");
    store_->LoadSite(7, Location("site"));
    EXPECT_EQ(linesNaming(bad).size(), 2u);
    // The load of the valid file clears the record, so the same broken text written afterwards is
    // logged as a third line.
    WriteFile("site/bad.rir", "<Wizard/>");
    store_->LoadSite(7, Location("site"));
    WriteFile("site/bad.rir", "<Wizard>");
    store_->LoadSite(7, Location("site"));
    EXPECT_EQ(linesNaming(bad).size(), 3u);
}

TEST_F(WizardStoreTest, MissingSchemaSkipsEveryWizardFile) {
    LogCapture log({"critical"});
    WriteFile("site/one.rir", "<Wizard/>");
    // A store of its own, as the fixture's has the real schema folder.
    WizardStore withoutSchema(Location("nowhere"));
    withoutSchema.LoadSite(2, Location("site"));
    EXPECT_TRUE(withoutSchema.GetWizards().empty());
    // The missing schema is said, not only the file skipped.
    EXPECT_TRUE(log.HasLineStartingWith("The wizard file " + Location("site/one.rir").GetSystemPath() +
                                        " of site 2 is not loaded: XML schema file"))
        << ::testing::PrintToString(log.Lines());
}

// Signals so far: three loads make 3, a removal that drops nothing adds none, and dropping site 2
// makes 4.
TEST_F(WizardStoreTest, ReloadReplacesASiteAndMissingSitesAreDropped) {
    WriteFile("site/TaskWizardIndex.twi", "A=a.html\n");
    store_->LoadSite(1, Location("site"));
    store_->LoadSite(2, Location("site"));
    WriteFile("site/TaskWizardIndex.twi", "B=b.html\n");
    store_->LoadSite(1, Location("site"));
    EXPECT_EQ(signals_, 3);
    EXPECT_FALSE(store_->Contains(IndexID(1, "a.html")));
    EXPECT_TRUE(store_->Contains(IndexID(1, "b.html")));
    // Site 2 was loaded from the same folder before the index changed and keeps its old wizard, as
    // reloading site 1 must not touch it.
    EXPECT_TRUE(store_->Contains(IndexID(2, "a.html")));

    store_->RemoveMissingSites([](std::int32_t) { return true; });
    EXPECT_EQ(signals_, 3);
    store_->RemoveMissingSites([](std::int32_t site) { return site != 2; });
    EXPECT_EQ(signals_, 4);
    EXPECT_FALSE(store_->Contains(IndexID(2, "a.html")));
    // A dropped site leaves the set of loaded sites too, not just the wizard map.
    EXPECT_EQ(store_->GetLoadedSites(), (std::set<std::int32_t>{1}));
    EXPECT_GT(store_->EstimateHeapUsage(), 0u);
}

TEST_F(WizardStoreTest, MissingDirectoryLoadsNothingButStillSignals) {
    store_->LoadSite(9, Location("absent"));
    EXPECT_TRUE(store_->GetWizards().empty());
    // Listeners hear of the load even when it found nothing.
    EXPECT_EQ(signals_, 1);
}
