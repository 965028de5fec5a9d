// The restriction of a user tied to console operators, over a loaded
// deployment whose operators are admin, bob and Carol: the computers are
// those the operators administer, and a database that knows none of the
// user's operators (names compared as the console set holds them, against
// the lower-cased operator names) is excluded.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "WebReports/Data/FilterRequests/ReportFilterRequestsInternal.h"
#include "WebReports/Data/Filters/WebReportsFilter.h"
#include "WebReports/Data/Sessions/SessionDataContext.h"
#include "WebReports/Data/Sessions/SessionGlobalState.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ReportPagesTesting/ReportPagesDeployment.h"

namespace {

using namespace report_pages_test;

using UserRestrictionTest = ReportPagesTest;

TEST_F(UserRestrictionTest, ConsoleOperatorsRestrictToTheDatabasesThatKnowThem) {
    const std::int32_t main = D().State().GetDatabaseID(D().DatabaseName());
    ASSERT_GE(main, 0);
    struct Case {
        const char* what;
        std::set<std::string> operators;
        bool accepted;
    };
    const Case cases[] = {
        {"an operator of the database", {"bob"}, true},
        {"the lower-cased name of an operator named with a capital", {"carol"}, true},
        {"a name with capital letters matches no operator", {"Bob"}, false},
        {"even the operator's own spelling", {"Carol"}, false},
        {"an unknown operator", {"nobody"}, false},
        {"one known name among others is enough", {"Admin", "bob"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionDataContext context(D().State(), nullptr);
        // As the router sets them up: every registered database included.
        context.GetRestrictionFilter().GetDatabases().Include(main);
        context.GetReportFilter().GetDatabases().Include(main);
        WebReportsUser user = WebReportsUser::ForName("viewer");
        for (const std::string& name : c.operators) user.AddConsoleUser(name);
        // The console operators win over a saved restriction filter: no
        // reporting database is asked for it.
        user.SetSetting("SavedUserFilter", "root/Branch only");
        ApplyUserRestriction(context, user, context.GetRestrictionFilter());
        const WebReportsFilter& restriction = context.GetRestrictionFilter();
        EXPECT_EQ(restriction.GetDatabases().Accepts(main), c.accepted);
        const PropertyCondition* administrators = restriction.GetComputers().properties.Find("client administrators");
        ASSERT_NE(administrators, nullptr);
        EXPECT_EQ(administrators->values, c.operators);
        EXPECT_EQ(restriction.GetComputers().properties.GetMode("client administrators"), kFilterInclude);
        EXPECT_TRUE(restriction.GetName().empty()) << "the saved filter was not loaded";
    }
}

}  // namespace
