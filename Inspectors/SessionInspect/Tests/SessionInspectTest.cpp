// Exploration while building: what the generated deployment gives.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "WebReports/Inspection/SessionEvaluation.h"
#include "WebReports/Relevance/LinkedEngine.h"
#include "WebReports/Relevance/Tests/LeakCheckPause.h"
#include "WebReports/Sessions/SessionDataContext.h"
#include "WebReports/Sessions/SessionDeploymentTest.h"

namespace {

class LibrariesLoaded : public ::testing::Environment {
public:
    void SetUp() override {
        BoundEngineEntryPoints() = LinkedEngineEntryPoints();
        for (const char* path : {BASE_INSPECT_PATH, SESSION_INSPECT_PATH}) {
            void* library = WithLeakCheckPaused([&] { return dlopen(path, RTLD_NOW | RTLD_LOCAL); });
            ASSERT_NE(library, nullptr) << dlerror();
            libraries_.push_back(library);
        }
    }
    void TearDown() override {
        for (auto it = libraries_.rbegin(); it != libraries_.rend(); ++it) dlclose(*it);
    }

private:
    std::vector<void*> libraries_;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new LibrariesLoaded);

class SessionInspectTest : public SessionDeploymentTest {
protected:
    void SetUp() override {
        SessionDeploymentTest::SetUp();
        if (HasFatalFailure()) return;
        StoreActionSiteMasthead();
        state_ = std::make_unique<SessionGlobalState>(configuration_);
        ASSERT_TRUE(state_->ConnectDatabase(Good("Main"), false));
        state_->ServiceForegroundTasks();
        LoadAll(*state_);
    }
    void TearDown() override {
        state_.reset();
        SessionDeploymentTest::TearDown();
    }

    std::string Evaluate(const std::string& expression) {
        SessionDataContext data(*state_, nullptr);
        data.SetUser("admin", "key");
        data.GetRestrictionFilter().GetDatabases().IncludeAll();
        data.GetReportFilter().GetDatabases().IncludeAll();
        data.PrepareVisibleSets();
        RelevanceAnswers answers;
        const bool ok = EvaluateRelevanceInSession(RelevanceEvaluationLock(), data, expression, answers, "string");
        std::string joined = ok ? "" : "!";
        for (std::size_t i = 0; i < answers.values.size(); ++i) joined += (i ? "|" : "") + answers.values[i];
        return joined;
    }

    std::unique_ptr<SessionGlobalState> state_;
};

TEST_F(SessionInspectTest, Explore) {
    for (const char* expression :
         {"names of vnt computers", "number of vnt computers", "names of vnt properties",
          "(name of it, definition of it, reserved flag of it, ids of it) of vnt properties",
          "(name of computer of it, values of it) of results of vnt property \"Computer Name\"",
          "operating systems of vnt computers", "ids of vnt computers whose (exists name of it)",
          "size of vnt computer set", "number of elements of vnt property set"}) {
        std::cout << expression << " => " << Evaluate(expression) << "\n";
    }
}

}  // namespace
