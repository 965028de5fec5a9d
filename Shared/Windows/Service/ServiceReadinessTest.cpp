#include "Windows/Service/ServiceReadiness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What a service told the daemon manager and its log, in order.
struct Told {
    std::vector<std::string> lines;

    ServiceReadiness::Reporting Reporting() {
        return {.ready = [this] { lines.push_back("READY=1"); },
                .statusLine = [this](const std::string& text) { lines.push_back("STATUS=" + text); },
                .log = [this](const std::string& text) { lines.push_back("log: " + text); }};
    }
};

}  // namespace

// Ready once, at the first login; each failure said once while its reason
// stays; after being ready a failure is "cannot work", and the next login
// puts the status line back to running without a second READY=1.
TEST(ServiceReadiness, ReadyAtTheFirstLoginAndEachFailureSaidOnce) {
    Told told;
    ServiceReadiness readiness("Filler", told.Reporting());
    EXPECT_FALSE(readiness.IsReady());
    readiness.NotReady("it cannot log into db: refused");
    readiness.NotReady("it cannot log into db: refused");
    readiness.NotReady("it cannot log into db: no server");
    readiness.Ready("db");
    readiness.Ready("db");
    EXPECT_TRUE(readiness.IsReady());
    readiness.NotReady("it cannot log into db: refused");
    EXPECT_FALSE(readiness.IsReady());
    readiness.Ready("db");
    const std::vector<std::string> expected = {
        "STATUS=Filler is not ready: it cannot log into db: refused",
        "log: Filler is not ready: it cannot log into db: refused",
        "STATUS=Filler is not ready: it cannot log into db: no server",
        "log: Filler is not ready: it cannot log into db: no server",
        "READY=1",
        "log: Filler is ready: logged into db.",
        "STATUS=Filler cannot work: it cannot log into db: refused",
        "log: Filler cannot work: it cannot log into db: refused",
        "STATUS=Running",
        "log: Filler is ready: logged into db.",
    };
    EXPECT_EQ(told.lines, expected);
}

// A driver's reason over several lines is said on one: the status line is
// one assignment of the daemon manager's newline-separated list.
TEST(ServiceReadiness, AReasonOverSeveralLinesIsSaidOnOne) {
    Told told;
    ServiceReadiness readiness("Filler", told.Reporting());
    readiness.NotReady("it cannot log into db: FATAL:  password authentication failed\npassword retrieved from file\n");
    const std::vector<std::string> expected = {
        "STATUS=Filler is not ready: it cannot log into db: FATAL: password authentication failed password retrieved "
        "from file",
        "log: Filler is not ready: it cannot log into db: FATAL: password authentication failed password retrieved "
        "from file",
    };
    EXPECT_EQ(told.lines, expected);
}

TEST(ServiceReadiness, ThePasswordSourceNamesTheSettingsOrTheFile) {
    EXPECT_EQ(DatabasePasswordSource("secret"), "the password of its settings");
    const char* saved = std::getenv("PGPASSFILE");
    const std::string kept = saved ? saved : "";
    ::setenv("PGPASSFILE", "/srv/pgpass", 1);
    EXPECT_EQ(DatabasePasswordSource(""), "the password in /srv/pgpass");
    ::unsetenv("PGPASSFILE");
    const char* home = std::getenv("HOME");
    if (home && *home) {
        EXPECT_EQ(DatabasePasswordSource(""), "the password in " + std::string(home) + "/.pgpass");
    }
    if (saved) ::setenv("PGPASSFILE", kept.c_str(), 1);
}
