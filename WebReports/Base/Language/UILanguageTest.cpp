// The user-interface language: the codes of locale names, the detection
// from the candidates with what it stores, the decision on the stored
// settings, a missing translation file, and a loaded translation that the
// page texts then read.

#include "WebReports/Base/Language/UILanguageInternal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"

namespace {

class UILanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateWebReportsSettingsKeys("localhost");
        configuration_.Reload();
        configuration_.SetReportsValue("Path", folder_.Path());
    }
    void WriteTranslation(const std::string& code, const std::string& text) {
        std::ofstream(folder_.Path() + "/WebReports" + code + ".xlat") << text;
    }
    std::string Stored(const char* name) { return configuration_.ReadReportsValue(name); }

    TemporaryInstallationRoot root_;
    test_support::TemporaryFolder folder_{"language"};
    WebReportsConfiguration configuration_;
};

TEST(UILanguageCodes, LocaleNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "DEU"}, {"en_GB", "ENG"}, {"en_US.utf8@euro", "ENU"},
        {"C", "ENU"},           {"POSIX", "ENU"}, {"fr", "FRA"},
        {"pt_BR", "PTB"},       {"xx_YY", ""},    {"", ""},
    };
    for (const auto& [locale, code] : cases) EXPECT_EQ(LanguageCodeOfLocale(locale), code) << locale;
    setenv("LC_ALL", "", 1);
    setenv("LC_MESSAGES", "de_AT.UTF-8", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    std::vector<std::string> codes;
    CollectSystemLanguageCodes(codes);
    EXPECT_EQ(codes, (std::vector<std::string>{"DEA", "ENU"}));
}

TEST_F(UILanguageTest, EnglishFirstIsStoredAndAskedNoMore) {
    WriteTranslation("DEU", "Overview\tUebersicht\n");
    InitializeUILanguage(configuration_, {"ENU", "DEU"});
    EXPECT_EQ(Stored("Language"), "ENU");
    EXPECT_EQ(Stored("XLateFile"), "none");
    EXPECT_EQ(configuration_.GetLanguage(), "ENU");
    // The next start decides on what is stored.
    InitializeUILanguage(configuration_, {"DEU"});
    EXPECT_EQ(Stored("Language"), "ENU");
    EXPECT_FALSE(IsTranslationInstalled());
}

TEST_F(UILanguageTest, NoCandidateWithAFileStoresNothing) {
    InitializeUILanguage(configuration_, {"ENG", "DEU"});
    EXPECT_THROW(Stored("Language"), WebReportsConfigurationValueNotFound);
    EXPECT_EQ(configuration_.GetLanguage(), "ENU") << "in memory only";
    EXPECT_FALSE(IsTranslationInstalled());
}

TEST_F(UILanguageTest, StoredSettingsThatMeanEnglish) {
    configuration_.SetReportsValue("Language", "none");
    configuration_.SetReportsValue("XLateFile", folder_.Path() + "/WebReportsDEU.xlat");
    WriteTranslation("DEU", "Overview\tUebersicht\n");
    InitializeUILanguage(configuration_, {});
    EXPECT_FALSE(IsTranslationInstalled());

    configuration_.SetReportsValue("Language", "DEU");
    configuration_.SetReportsValue("XLateFile", "");
    InitializeUILanguage(configuration_, {});
    EXPECT_FALSE(IsTranslationInstalled());
    EXPECT_EQ(configuration_.GetLanguage(), "ENU");
    EXPECT_EQ(Stored("Language"), "DEU") << "the registry keeps what the administrator set";

    // A file that does not exist: English, the settings kept for the next start.
    configuration_.SetReportsValue("XLateFile", folder_.Path() + "/missing.xlat");
    InitializeUILanguage(configuration_, {});
    EXPECT_FALSE(IsTranslationInstalled());
    EXPECT_EQ(Stored("XLateFile"), folder_.Path() + "/missing.xlat");
}

// Last in this program: a loaded translation stays for the process. Only
// ENU is English (ENG is looked for as a file), and the list's order decides.
TEST_F(UILanguageTest, ALoadedTranslationIsWhatThePagesWrite) {
    EXPECT_EQ(LocalizeText("Overview"), "Overview");
    WriteTranslation("DEU", "Overview\tUebersicht\nversion {version}\tVersion {version} (de)\n");
    WriteTranslation("FRA", "Overview\tApercu\n");
    InitializeUILanguage(configuration_, {"ENG", "SVE", "DEU", "FRA"});
    EXPECT_EQ(Stored("Language"), "DEU");
    EXPECT_EQ(Stored("XLateFile"), folder_.Path() + "/WebReportsDEU.xlat");
    EXPECT_TRUE(IsTranslationInstalled());
    EXPECT_EQ(LocalizeText("Overview"), "Uebersicht");
    EXPECT_EQ(LocalizeTextWithArgument("version {version}", "7"), "Version 7 (de)");
    EXPECT_EQ(LocalizeText("Reports"), "Reports") << "an untranslated text stays";
}

}  // namespace
