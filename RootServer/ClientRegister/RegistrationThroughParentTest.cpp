// What a relay below a parent sends its parent for an agent's registration,
// and what it reads in the parent's answer.

#include <gtest/gtest.h>

#include "RootServer/ClientRegister/RegistrationReplyReader.h"
#include "RootServer/ClientRegister/RegistrationThroughParentInternal.h"

namespace {

using Kind = RegistrationReply::Kind;

// The agent's query as it came, the relay's mark, the relay's id as the
// parent last: the parent reads the last of a repeated key, so an agent's
// own ParentID of 0 gives way to it; without an id of the relay's none is
// added. A query that holds the relay's mark passed it before.
TEST(RegistrationThroughParent, TheParentGetsTheAgentsQueryWithTheRelayAsItsParent) {
    const std::string parent = "http://p:1/cgi-bin/vivazododuvo/ClientRegister.exe";
    const std::string url = BuildForwardedRegistrationURL(
        parent, "RequestType=RegisterMe&Body=&ClientVersion=9.5&ParentID=0", "0123456789abcdef", 777);
    EXPECT_EQ(url, parent +
                       "?RequestType=RegisterMe&Body=&ClientVersion=9.5&ParentID=0&RelayMark=0123456789abcdef"
                       "&ParentID=777");
    EXPECT_EQ(BuildForwardedRegistrationURL("http://p:1/register?site=a",
                                            "RequestType=RegisterMe60&Root=http%3A%2F%2Fr", "ffff000011112222", 0),
              "http://p:1/register?site=a&RequestType=RegisterMe60&Root=http%3A%2F%2Fr&RelayMark=ffff000011112222");
    EXPECT_TRUE(PassedThisRelay(url.substr(url.find('?') + 1), "0123456789abcdef"));
    EXPECT_FALSE(PassedThisRelay(url.substr(url.find('?') + 1), "0123456789abcdee"));
}

// Every answer of a client register to a registration, and what is no
// answer of one.
TEST(RegistrationThroughParent, TheParentsAnswers) {
    struct Case {
        int status;
        const char* body;
        Kind kind;
        std::uint64_t id;
        bool resend;
        std::uint32_t reportSequence;
        std::uint32_t argument2;
        std::uint32_t count;
        const char* text;
    };
    const Case cases[] = {
        {200, "Success\r\n83886081\r\n52311\r\n7.0.9.110\r\n0\r\n0\r\n0\r\n", Kind::Registered, 83886081, false, 0, 0,
         0, ""},
        {200, "Success\r\n42\r\n52311\r\n7.0.9.110\r\n1\r\n57\r\n9\r\n", Kind::Registered, 42, true, 57, 9, 0, ""},
        {200, "Invalid Sequence Number\r\n", Kind::InvalidSequence, 0, false, 0, 0, 0, ""},
        {200, "RelayRejectClient\r\nTooManyChildren\r\n3\r\n", Kind::TooManyChildren, 0, false, 0, 0, 3, ""},
        {200, "RelayRejectClient\r\nTooManyChildRelays\r\n21\r\n", Kind::TooManyChildRelays, 0, false, 0, 0, 21, ""},
        {200, "RelayRejectClient\r\nError: Different Deployment.\r\n", Kind::Rejected, 0, false, 0, 0, 0,
         "RelayRejectClient\r\nError: Different Deployment.\r\n"},
        {200,
         "\r\nError: Too many new registrations from 10.0.0.5 through the relay 10.0.0.1: at most 100 in 60 "
         "seconds; try again later.\r\n",
         Kind::Error, 0, false, 0, 0, 0,
         "Too many new registrations from 10.0.0.5 through the relay 10.0.0.1: at most 100 in 60 seconds; try "
         "again later."},
        {200, "Success\r\n0\r\n52311\r\n7.0.9.110\r\n0\r\n0\r\n0\r\n", Kind::Unreadable, 0, false, 0, 0, 0,
         "the answer began \"Success\r\n0\r\n52311\r\n7.0.9.110\r\n0\r\n0\r\n0\r\n\""},
        {200, "Success\r\n4711\r\n", Kind::Unreadable, 0, false, 0, 0, 0, "the answer began \"Success\r\n4711\r\n\""},
        {200, "", Kind::Unreadable, 0, false, 0, 0, 0, "the answer was empty"},
        {502, "Bad Gateway", Kind::Unreadable, 0, false, 0, 0, 0, "the answer's status was 502"},
    };
    for (const Case& example : cases) {
        const RegistrationReply reply = ReadRegistrationReply(example.status, example.body);
        EXPECT_EQ(reply.kind, example.kind) << example.body;
        EXPECT_EQ(reply.computerID, example.id) << example.body;
        EXPECT_EQ(reply.resendPending, example.resend) << example.body;
        EXPECT_EQ(reply.reportSequence, example.reportSequence) << example.body;
        EXPECT_EQ(reply.resendArgument2, example.argument2) << example.body;
        EXPECT_EQ(reply.count, example.count) << example.body;
        EXPECT_EQ(reply.text, example.text) << example.body;
    }
}

}  // namespace
