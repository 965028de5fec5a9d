#include "Store/Wizard/WizardStore.h"

#include <gtest/gtest.h>

#include "Sharewell/Files/TestFolder.h"

namespace {

// A schema for the tests: any document element named "Wizard" with any
// content.
constexpr const char* kTestSchema = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="Wizard">
    <xs:complexType>
      <xs:sequence>
        <xs:any minOccurs="0" maxOccurs="unbounded" processContents="skip"/>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

class WizardStoreTest : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        MakeDirectory("schema");
        WriteFile("schema/VNTOJO.xsd", kTestSchema);
        MakeDirectory("site");
        store_ = std::make_unique<WizardStore>(Location("schema"));
        connection_ = store_->GetChangeSignal().connect([this] { ++signals_; });
    }

    WizardID IndexID(std::int32_t site, const std::string& relative) const {
        return WizardID{site, FileLocation::FileLocationJoin(Location("site"), relative.c_str())};
    }

    std::unique_ptr<WizardStore> store_;
    int signals_ = 0;
    ScopedSignalConnection connection_;
};

}  // namespace

TEST(WizardID, OrdersBySiteThenPathIgnoringCase) {
    const WizardID b{3, "b"}, capitalA{3, "A"}, z{1, "z"}, noSite{std::nullopt, "a"};
    std::vector<WizardID> ids = {b, capitalA, z, noSite};
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<WizardID>{z, capitalA, b, noSite}));
    EXPECT_EQ((WizardID{3, "PATH"}), (WizardID{3, "path"}));
}

TEST_F(WizardStoreTest, IndexLinesBecomeWizards) {
    MakeDirectory("site/wizards");
    WriteFile("site/TaskWizardIndex.twi",
              "My Wizard=wizards/a.html\r\n"
              "a=b=c\n"
              "hide patchel messages and tasks wizard=x.html\n"
              "no equals sign\r"
              "Second=wizards\\a.html\n"
              "Dots=./wizards/../c.html");
    store_->LoadSite(5, Location("site"));
    EXPECT_EQ(signals_, 1);
    ASSERT_EQ(store_->GetWizards().size(), 3u);

    const Wizard& wizard = store_->Get(IndexID(5, "wizards\\a.html"));
    EXPECT_EQ(wizard.GetTitle(), "My Wizard");  // the second line of that path does not replace it
    EXPECT_EQ(wizard.GetDashboardID(), "My Wizard");
    EXPECT_EQ(wizard.GetMenu(), "Wi&zards");
    EXPECT_EQ(wizard.GetNavBar(), "Wizards");
    EXPECT_TRUE(wizard.GetRequiresAuthoring());
    EXPECT_TRUE(wizard.GetPre60Flag());
    EXPECT_TRUE(store_->Contains(IndexID(5, "b=c")));
    EXPECT_TRUE(store_->Contains(IndexID(5, "c.html")));
    EXPECT_FALSE(store_->Contains(IndexID(5, "x.html")));
    EXPECT_THROW(store_->Get(IndexID(6, "c.html")), NoSuchWizardID);
}

TEST_F(WizardStoreTest, WizardFilesAreReadAfterValidation) {
    WriteFile("site/one.rir",
              "<Wizard><UIHook Menu=\"(none)\" NavBar=\"Tools\" LaunchType=\"Document\" RequiresAuthoring=\"no\"/>"
              "<UIHooks Menu=\"Later\"/><Title>One</Title><DefaultPage>p</DefaultPage>"
              "<Page><Title>T1</Title><HTML>h1</HTML></Page><Page><HTML>h2</HTML></Page>"
              "<Page Name=\"p\"><Title>Named</Title><HTML>&lt;b&gt;</HTML></Page></Wizard>");
    WriteFile("site/untitled.rir", "<Wizard/>");
    WriteFile("site/invalid.rir", "<Other/>");
    WriteFile("site/broken.rir", "<Wizard>");
    store_->LoadSite(2, Location("site"));

    ASSERT_EQ(store_->GetWizards().size(), 2u);
    const Wizard& one = store_->Get(IndexID(2, "one.rir"));
    EXPECT_EQ(one.GetTitle(), "One");
    EXPECT_EQ(one.GetDashboardID(), "one.rir");
    EXPECT_EQ(one.GetMenu(), "");
    EXPECT_EQ(one.GetNavBar(), "Tools");
    EXPECT_TRUE(one.IsLaunchTypeDocument());
    EXPECT_FALSE(one.GetRequiresAuthoring());
    EXPECT_FALSE(one.GetPre60Flag());
    ASSERT_EQ(one.GetPages().size(), 2u);
    EXPECT_EQ(one.GetPages().at(""), (WizardPage{"h2", "", ""}));
    EXPECT_EQ(one.GetPages().at("p"), (WizardPage{"<b>", "Named", "p"}));

    const Wizard& untitled = store_->Get(IndexID(2, "untitled.rir"));
    EXPECT_EQ(untitled.GetTitle(), "untitled.rir");
    EXPECT_TRUE(untitled.GetRequiresAuthoring());
}

TEST_F(WizardStoreTest, MissingSchemaSkipsEveryWizardFile) {
    WriteFile("site/one.rir", "<Wizard/>");
    WizardStore withoutSchema(Location("nowhere"));
    withoutSchema.LoadSite(2, Location("site"));
    EXPECT_TRUE(withoutSchema.GetWizards().empty());
}

TEST_F(WizardStoreTest, ReloadReplacesASiteAndMissingSitesAreDropped) {
    WriteFile("site/TaskWizardIndex.twi", "A=a.html\n");
    store_->LoadSite(1, Location("site"));
    store_->LoadSite(2, Location("site"));
    WriteFile("site/TaskWizardIndex.twi", "B=b.html\n");
    store_->LoadSite(1, Location("site"));
    EXPECT_EQ(signals_, 3);
    EXPECT_FALSE(store_->Contains(IndexID(1, "a.html")));
    EXPECT_TRUE(store_->Contains(IndexID(1, "b.html")));
    EXPECT_TRUE(store_->Contains(IndexID(2, "a.html")));

    store_->RemoveMissingSites([](std::int32_t) { return true; });
    EXPECT_EQ(signals_, 3);
    store_->RemoveMissingSites([](std::int32_t site) { return site != 2; });
    EXPECT_EQ(signals_, 4);
    EXPECT_FALSE(store_->Contains(IndexID(2, "a.html")));
    EXPECT_EQ(store_->GetLoadedSites(), (std::set<std::int32_t>{1}));
    EXPECT_GT(store_->EstimateHeapUsage(), 0u);
}

TEST_F(WizardStoreTest, MissingDirectoryLoadsNothingButStillSignals) {
    store_->LoadSite(9, Location("absent"));
    EXPECT_TRUE(store_->GetWizards().empty());
    EXPECT_EQ(signals_, 1);
}
