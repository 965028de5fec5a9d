#include "RootServer/ClientRegister/ParentRegistration.h"

#include <gtest/gtest.h>

#include "RootServer/ClientRegister/ParentRegistrationInternal.h"

namespace {

using Outcome = ParentRegistrationReply::Outcome;

// Where a relay registers: the client register's own setting first, else
// its gather parent's server; nowhere without a gather parent.
TEST(ParentRegistration, TheParentsClientRegister) {
    struct Case {
        const char* clientRegisterParent;
        const char* gatherParent;
        const char* url;
    };
    for (const Case& example : std::vector<Case>{
             {"", "", ""},
             {"http://other:1/cgi-bin/vivazododuvo/ClientRegister.exe", "", ""},
             {"", "http://parent.example:52311/cgi-bin/vivazododuvo/VNTGatherMirror.exe",
              "http://parent.example:52311/cgi-bin/vivazododuvo/ClientRegister.exe"},
             {"", "https://parent.example/VNTGatherMirror?x=1",
              "https://parent.example/cgi-bin/vivazododuvo/ClientRegister.exe"},
             {"", "http://parent.example:8080", "http://parent.example:8080/cgi-bin/vivazododuvo/ClientRegister.exe"},
             {"http://other:1/cgi-bin/vivazododuvo/ClientRegister.exe", "http://parent.example:52311/x",
              "http://other:1/cgi-bin/vivazododuvo/ClientRegister.exe"},
             {"", "parent.example:52311", ""},
             {"", "http:///nohost", ""},
         }) {
        EXPECT_EQ(ParentRegistrationURL(example.clientRegisterParent, example.gatherParent), example.url)
            << example.clientRegisterParent << " | " << example.gatherParent;
    }
}

TEST(ParentRegistration, TheRequestPresentsTheIdHeldAsARelay) {
    EXPECT_EQ(BuildParentRegistrationRequest("http://p:1/cgi-bin/vivazododuvo/ClientRegister.exe", 0, 7),
              "http://p:1/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=RegisterMe60&Body=&IsRelay=1"
              "&ClientVersion=7.0.9.110&SequenceNumber=7");
    EXPECT_EQ(BuildParentRegistrationRequest("http://p:1/register?site=a", 4711, 8),
              "http://p:1/register?site=a&RequestType=RegisterMe60&Body=4711&IsRelay=1&ClientVersion=7.0.9.110"
              "&SequenceNumber=8");
}

// The parent's replies: the id of a success, a collision, and every refusal
// said in its own words.
TEST(ParentRegistration, TheParentsReplies) {
    struct Case {
        int status;
        const char* body;
        Outcome outcome;
        std::uint64_t id;
        const char* reason;
    };
    for (const Case& example : std::vector<Case>{
             {200, "Success\r\n4711\r\n52311\r\n7.0.9.110\r\n0\r\n0\r\n0\r\n", Outcome::Registered, 4711, ""},
             {200, "Invalid Sequence Number\r\n", Outcome::InvalidSequence, 0,
              "another machine holds the computer id this relay presented"},
             {200, "RelayRejectClient\r\nTooManyChildRelays\r\n21\r\n", Outcome::Refused, 0,
              "the parent answered \"RelayRejectClient TooManyChildRelays 21\""},
             {200,
              "\r\nError: Too many new relay registrations from 10.0.0.2: at most 20 in 60 seconds; try again "
              "later.\r\n",
              Outcome::Refused, 0,
              "the parent answered \"Error: Too many new relay registrations from 10.0.0.2: at most 20 in 60 "
              "seconds; try again later.\""},
             {200, "Success\r\n0\r\n", Outcome::Refused, 0, "the parent answered \"Success 0\""},
             {200, "", Outcome::Refused, 0, "the parent's reply was empty"},
             {404, "<html>not here</html>", Outcome::Refused, 0, "the parent answered with status 404"},
         }) {
        const ParentRegistrationReply reply = ReadParentRegistrationReply(example.status, example.body);
        EXPECT_EQ(reply.outcome, example.outcome) << example.body;
        EXPECT_EQ(reply.computerID, example.id) << example.body;
        EXPECT_EQ(reply.reason, example.reason) << example.body;
    }
}

}  // namespace
