// Finding, checking and loading the engine and the inspector libraries from
// real installation folders: the real engine and core inspector library,
// stand-in engine files with other version blocks, and inspector files a
// host must refuse.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Sharewell/TestSupport/BuildPath.h"
#include "WebReports/Base/Relevance/EngineEntryPointTable.h"
#include "WebReports/Base/Relevance/EngineLoadingInternal.h"
#include "WebReports/Base/Relevance/LoadedLibraryList.h"
#include "WebReports/Base/Relevance/RelevanceEvaluationInternal.h"
#include "WebReports/Base/Relevance/Tests/LeakCheckPause.h"
#include "WebReports/Base/Relevance/Tests/TestInstallation.h"

namespace {

const std::string kVerify = "\n\nPlease verify correct installation of Vantrel.";
const std::string kCannotLocate = "Cannot locate 'libVNTEngine.so'." + kVerify;
const std::string kInvalid = "Invalid 'libVNTEngine.so'." + kVerify;
const std::string kCorrupt = "Corrupt or incompatible 'libVNTEngine.so'" + kVerify;

class RelevanceLoading : public ::testing::Test {
protected:
    void TearDown() override { UnloadEngineAndLibraries(); }

    // Loads from the test's installation folder (LeakCheckPause.h tells why
    // the leak check pauses meanwhile).
    bool Load() {
        return WithLeakCheckPaused([this] { return LoadEngineAndLibrariesFrom(installation_.Folder(), Reporter()); });
    }

    LoadFailureReporter Reporter() {
        return [this](const std::string& message) { reports_.push_back(message); };
    }

    std::vector<std::string> ModuleNames() const {
        std::vector<std::string> names;
        const LoadedLibraryList& list = LoadedLibraryList::Instance();
        for (std::size_t i = 0; i < list.GetCount(); ++i) {
            // Each entry is found again by its name.
            for (const char* name :
                 {"libVNTEngine.so", "libBaseInspect.so", "librelevance_test_inspector.so", "Accepted", "Commas"}) {
                if (list.FindByName(name, std::char_traits<char>::length(name)) == list.GetModule(i)) {
                    names.emplace_back(name);
                }
            }
        }
        return names;
    }

    TestInstallation installation_;
    std::vector<std::string> reports_;
};

struct EngineCase {
    const char* name;
    const char* engineFile;  // null: no engine file at all
    bool loads;
    const std::string* report;  // null: nothing reported
};

class RelevanceEngineFiles : public RelevanceLoading, public ::testing::WithParamInterface<EngineCase> {};

TEST_P(RelevanceEngineFiles, AreCheckedBeforeTheyAreBound) {
    const EngineCase& c = GetParam();
    if (c.engineFile != nullptr) installation_.LinkEngine(c.engineFile);
    EXPECT_EQ(Load(), c.loads);
    EXPECT_EQ(reports_, c.report ? std::vector<std::string>{*c.report} : std::vector<std::string>{});
    EXPECT_EQ(BoundEngineEntryPoints().IsComplete(), c.loads);
    EXPECT_EQ(LoadedLibraryList::Instance().GetCount(), c.loads ? 1u : 0u);
    if (c.engineFile != nullptr) {
        // A refused engine is not left loaded.
        void* stillLoaded = dlopen(c.engineFile, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(stillLoaded != nullptr, c.loads);
        if (stillLoaded != nullptr) dlclose(stillLoaded);
    }
}

const EngineCase kEngineCases[] = {
    {"Real", VNT_ENGINE_PATH, true, nullptr},
    {"FourthPartDiffers", FAKE_ENGINE_ACCEPTED, true, nullptr},
    {"CommasSeparate", FAKE_ENGINE_COMMAS, true, nullptr},
    {"Missing", nullptr, false, &kCannotLocate},
    {"ThirdPartDiffers", FAKE_ENGINE_NEWER, false, &kInvalid},
    {"ThreeParts", FAKE_ENGINE_THREE_PARTS, false, &kInvalid},
    {"FiveParts", FAKE_ENGINE_FIVE_PARTS, false, &kInvalid},
    {"WithoutModuleName", FAKE_ENGINE_UNNAMED, false, &kInvalid},
    {"FifteenEntryPoints", FAKE_ENGINE_FIFTEEN, false, &kCorrupt},
};
INSTANTIATE_TEST_SUITE_P(Engines, RelevanceEngineFiles, ::testing::ValuesIn(kEngineCases),
                         [](const auto& parameter) { return std::string(parameter.param.name); });

TEST_F(RelevanceLoading, AnEngineFileWithoutVersionBlockIsInvalid) {
    installation_.WriteInspectorFile("engine copy", "not a library");
    std::filesystem::rename(installation_.InspectorPath("engine copy"), installation_.EnginePath());
    EXPECT_FALSE(Load());
    EXPECT_EQ(reports_, std::vector<std::string>{kInvalid});
}

TEST_F(RelevanceLoading, WithoutReporterFailuresOnlyShowInTheResult) {
    EXPECT_FALSE(LoadEngineAndLibrariesFrom(installation_.Folder(), LoadFailureReporter()));
}

TEST_F(RelevanceLoading, InspectorLibrariesAreLoadedAfterTheEngineAndFailuresSkipped) {
    installation_.LinkEngine(VNT_ENGINE_PATH);
    installation_.LinkInspector(BASE_INSPECT_PATH, "libBaseInspect.so");
    installation_.LinkInspector(TEST_INSPECTOR_PATH, "libTestInspector.so");
    installation_.LinkInspector(FAKE_INSPECTOR_UNRESOLVED, "broken.so");
    installation_.LinkInspector(FAKE_INSPECTOR_OTHER_VERSION, "older.so");
    installation_.WriteInspectorFile("notes.so", "not a library");
    installation_.WriteInspectorFile("readme.txt", "not a candidate");
    installation_.MakeInspectorFolder("folder.so");

    EXPECT_TRUE(Load());
    // Candidates are taken in name order; a failing one does not stop the rest.
    EXPECT_EQ(reports_,
              (std::vector<std::string>{
                  "Windows failed to load inspector library '" + installation_.InspectorPath("broken.so") + "'",
                  "'" + installation_.InspectorPath("notes.so") + "'\nis not a valid Inspector Library.",
                  "'" + installation_.InspectorPath("older.so") +
                      "'\nis not compatible with this version of libVNTEngine.so.",
              }));
    EXPECT_EQ(ModuleNames(),
              (std::vector<std::string>{"libVNTEngine.so", "libBaseInspect.so", "librelevance_test_inspector.so"}));
    EXPECT_EQ(LoadedLibraryList::Instance().GetModule(3), nullptr);
    EXPECT_EQ(LoadedLibraryList::Instance().FindByName("libbaseinspect.so", 17), nullptr);
    EXPECT_EQ(LoadedLibraryList::Instance().FindByName("libBaseInspect.so", 16), nullptr);

    const RelevanceAnswers answers = EvaluateRelevanceExpression(nullptr, "relevance test number", "string");
    EXPECT_EQ(answers.values, std::vector<std::string>{"42"});
}

TEST_F(RelevanceLoading, AMissingOrEmptyInspectorsFolderLoadsTheEngineAlone) {
    installation_.LinkEngine(VNT_ENGINE_PATH);
    EXPECT_TRUE(Load());
    EXPECT_EQ(LoadedLibraryList::Instance().GetCount(), 1u);
    UnloadEngineAndLibraries();
    installation_.RemoveInspectorsFolder();
    EXPECT_TRUE(Load());
    EXPECT_EQ(LoadedLibraryList::Instance().GetCount(), 1u);
    EXPECT_TRUE(reports_.empty());
}

TEST_F(RelevanceLoading, NoInspectorLibraryIsLoadedWithoutEngine) {
    installation_.LinkInspector(BASE_INSPECT_PATH, "libBaseInspect.so");
    EXPECT_FALSE(Load());
    EXPECT_EQ(LoadedLibraryList::Instance().GetCount(), 0u);
    EXPECT_EQ(reports_, std::vector<std::string>{kCannotLocate});
}

TEST_F(RelevanceLoading, EvaluationWithoutEngineIsRefused) {
    EXPECT_THROW(EvaluateRelevanceExpression(nullptr, "1", "string"), RelevanceEngineNotLoaded);
}

using CountRegistrations = std::size_t (*)();

TEST_F(RelevanceLoading, UnloadingLeavesNoRegistrationsBehind) {
    installation_.LinkEngine(VNT_ENGINE_PATH);
    ASSERT_TRUE(WithLeakCheckPaused([this] { return LoadEngine(installation_.EnginePath(), Reporter()); }));
    // A reference of the test's own keeps the engine loaded after the host
    // let go of everything, so that its registrations can still be counted.
    void* engine = dlopen(VNT_ENGINE_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(engine, nullptr);
    const auto count = reinterpret_cast<CountRegistrations>(dlsym(engine, "Count_Inspector_Registrations"));
    ASSERT_NE(count, nullptr);
    const std::size_t engineAlone = count();

    installation_.LinkInspector(BASE_INSPECT_PATH, "libBaseInspect.so");
    installation_.LinkInspector(TEST_INSPECTOR_PATH, "libTestInspector.so");
    WithLeakCheckPaused([this] {
        LoadInspectorLibraries(installation_.InspectorsFolder(), Reporter());
        return true;
    });
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(count(), engineAlone + 299 + 7);

    UnloadEngineAndLibraries();
    EXPECT_EQ(count(), engineAlone);
    void* inspector = dlopen(BASE_INSPECT_PATH, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(inspector, nullptr);
    if (inspector != nullptr) dlclose(inspector);
    dlclose(engine);
}

TEST_F(RelevanceLoading, TheProgramsOwnFolderIsTheDefault) {
    // The build links the engine and the core inspector library into VNTLib
    // beside this test program.
    ASSERT_TRUE(WithLeakCheckPaused([this] { return LoadEngineAndLibraries(Reporter()); }))
        << (reports_.empty() ? "" : reports_.front());
    EXPECT_EQ(ModuleNames(), (std::vector<std::string>{"libVNTEngine.so", "libBaseInspect.so"}));
    EXPECT_EQ(EvaluateRelevanceExpression(nullptr, "conjunction of (true; false)", "string").values,
              std::vector<std::string>{"False"});
}

}  // namespace
