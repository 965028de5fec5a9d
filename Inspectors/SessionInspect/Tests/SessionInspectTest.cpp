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
          "names of vnt sites", "(name of it, id of it, master site flag of it, external site flag of it) of all vnt sites",
          "number of vnt patchels", "names of vnt patchels", "names of vnt actions", "(id of it, states of it, names of it) of vnt actions",
          "(name of computer of it, status of it as string, detailed status of it) of results of vnt actions",
          "names of vnt users", "(name of it, master flag of it) of vnt users", "(names of it, values of it) of vnt deployment options",
          "(database id of it, count of it, time of it) of all computer counts",
          "(database id of it, (source severity of it, count of it) of count maps of it) of all patchel counts",
          "tuple string items of \"a, ( b, c ), d\"", "in web reports context", "in console context",
          "vnt action status fixed as string", "number of vnt filters",
          "(ids of relevant patchels of it) of vnt computers", "link of vnt computer whose (id of it = 1000)",
          "size of administrator sets of vnt computers", "names of vnt computer groups",
          "(vnt action set) as xml"}) {
        std::cout << expression << " => " << Evaluate(expression) << "\n";
    }
}

}  // namespace
