/*
 * Tests the form token first as a plain function of a secret, then through the steps of a request.
 * The fixture's Check plays the router and the page: it parses a form text, lets
 * TakePostedFormToken move the token into a new data context, and asks CheckFormToken for the
 * verdict. The response collects in client_, so a test can look at the verdict and at what the
 * browser would get.
 */
#include "WebReports/Web/FormTokens/FormTokens.h"

#include <gtest/gtest.h>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/PasswordHashes/PasswordHashes.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

// Session tokens are random here, so the test compares tokens with one another and checks their
// form instead of expecting fixed digests.
TEST(FormTokens, AreKeyedDigestsOfTheSessionSecret) {
    const std::string session = NewSessionToken();
    const std::string token = MakeFormToken(session);
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(MakeFormToken(session), token);  // one token for every form of a login
    EXPECT_NE(token, session);
    EXPECT_NE(MakeFormToken(NewSessionToken()), token);
    EXPECT_EQ(MakeFormToken(""), "");
    // Secrets of any length give tokens (a short and a long cookie value).
    EXPECT_EQ(MakeFormToken("x").size(), 64u);
    EXPECT_EQ(MakeFormToken(std::string(500, 'k')).size(), 64u);
    // Both secrets are longer than the largest key and differ in length alone; equal tokens would
    // mean that the end of a long secret is cut off instead of hashed.
    EXPECT_NE(MakeFormToken(std::string(500, 'k')), MakeFormToken(std::string(499, 'k')));

    EXPECT_TRUE(MatchesFormToken(session, token));
    EXPECT_FALSE(MatchesFormToken(session, session));
    // One digit short, 63 instead of 64, which the size comparison refuses before any bytes are
    // compared.
    EXPECT_FALSE(MatchesFormToken(session, token.substr(1)));
    EXPECT_FALSE(MatchesFormToken(session, ""));
    EXPECT_FALSE(MatchesFormToken("", ""));
    // Both sides are empty here and would compare as equal; the refusal comes from the check for
    // an empty expected token.
    EXPECT_FALSE(MatchesFormToken("", MakeFormToken("")));
}

class FormTokenCheckTest : public ::testing::Test {
protected:
    void SetUp() override { CreateWebReportsSettingsKeys("localhost"); }

    // Whether a page would take the change of a request of the login
    // `session`, posted or not, that carries the form text `form`.
    bool Check(const std::string& session, const std::string& form, bool posted) {
        // A new context for every call, so that no posted token is left over from the case before.
        WebReportsDataContext context(global_, nullptr);
        context.SetUser("ann", session);
        URLParameters parameters;
        parameters.ParseQueryString(form);
        TakePostedFormToken(parameters, posted, context);
        // The token has to be gone from the parameters whether or not the request was posted, or a
        // page could repeat it in a link.
        EXPECT_FALSE(parameters.HasParameter(kFormTokenParameter)) << form;
        // client_ is shared by the calls of one test; clearing it leaves only the answer of the
        // latest Check to look at.
        client_.Clear();
        WebReportsHTML writer(client_);
        WebReportsUser user = WebReportsUser::ForName("ann");
        CookieJar cookies;
        PageContext page{writer, parameters, context, 0, user, cookies, ""};
        return CheckFormToken(page, "Delete User");
    }

    // Declared first, so the temporary root exists before the other members and before SetUp
    // creates the keys, and is removed after them.
    TemporaryInstallationRoot root_;
    NoSessionsGlobalState global_;
    MemoryClientWriter client_;
};

// Runs a table of requests through Check. In the row with the token twice both values are right,
// yet nothing is kept of them; in the last row the session is empty, so its token is empty as well
// and cannot match.
TEST_F(FormTokenCheckTest, OnlyAPostWithTheTokenOfItsOwnLoginChangesAnything) {
    const std::string session = NewSessionToken();
    const std::string other = NewSessionToken();
    const std::string token = MakeFormToken(session);
    struct Case {
        const char* what;
        std::string session;
        std::string form;
        bool posted;
        bool taken;
    };
    const Case cases[] = {
        {"the login's own form", session, "page=DeleteUser&FormToken=" + token, true, true},
        {"no token", session, "page=DeleteUser", true, false},
        {"an empty token", session, "page=DeleteUser&FormToken=", true, false},
        {"a link carrying the token", session, "page=DeleteUser&FormToken=" + token, false, false},
        {"another login's token", other, "page=DeleteUser&FormToken=" + token, true, false},
        {"the session token itself", session, "page=DeleteUser&FormToken=" + session, true, false},
        {"the token twice", session, "FormToken=" + token + "&FormToken=" + token, true, false},
        {"a request without a login (a saved-report code)", "", "FormToken=" + MakeFormToken(""), true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Check(c.session, c.form, c.posted), c.taken) << c.what;
        if (c.taken) {
            // An accepted check must write nothing, as the page still has its own response to
            // send.
            EXPECT_EQ(client_.Output(), "") << c.what;
        } else {
            EXPECT_NE(client_.Output().find("403 Forbidden"), std::string::npos) << c.what;
            EXPECT_NE(client_.Output().find("nothing was changed"), std::string::npos) << c.what;
        }
    }
}

TEST_F(FormTokenCheckTest, PagesWriteTheTokenOfTheirLogin) {
    const std::string session = NewSessionToken();
    WebReportsDataContext context(global_, nullptr);
    context.SetUser("ann", session);
    WebReportsHTML writer(client_);
    WriteFormTokenInput(writer, context);
    EXPECT_NE(client_.Output().find("name=\"FormToken\" value=\"" + MakeFormToken(session) + "\""), std::string::npos);
    // The session token itself must not appear in the page, only the digest made from it.
    EXPECT_EQ(client_.Output().find(session), std::string::npos);

    URLParameters linkForm;
    // A wrong value is put in first to show that AddFormToken replaces it instead of adding a
    // second one.
    linkForm.AddValue(kFormTokenParameter, "stale");
    AddFormToken(linkForm, context);
    ASSERT_EQ(linkForm.GetParameter(kFormTokenParameter).GetValues().size(), 1u);
    EXPECT_EQ(linkForm.GetValue(kFormTokenParameter), MakeFormToken(session));
}

}  // namespace
