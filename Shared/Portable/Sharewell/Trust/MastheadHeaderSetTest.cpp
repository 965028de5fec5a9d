/*
 * Drives the token collector in its two roles: directly, by adding text and finishing tokens, and
 * as a data receiver that is sent whole values. The direct cases are small scripts run by
 * RunSteps, which also records the count each finish returns. Both tests look for the same rule,
 * that empty text never becomes a token.
 */
#include "Sharewell/Trust/MastheadHeaderSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

// Runs the steps on a fresh maker: "+text" adds text to the pending token,
// "|" finishes the token; returns the token count each "|" answered.
std::vector<std::size_t> RunSteps(MastheadHeaderSetMaker& maker, const std::vector<std::string>& steps) {
    std::vector<std::size_t> counts;
    for (const std::string& step : steps) {
        // The first character of any other step is only a marker and is cut off, so "+" alone adds
        // an empty text.
        if (step == "|")
            counts.push_back(maker.FinishToken());
        else
            maker.AddText(ConstData(step).view().substr(1));
    }
    return counts;
}

}  // namespace

// The counts show what each finish answers: in "tokens in order" the third finish finds nothing
// pending and repeats 2, giving 1, 2, 2, 3.
TEST(TrustMastheadHeaderSet, FinishTokenMovesOnlyANonEmptyPendingToken) {
    const struct {
        const char* name;
        std::vector<std::string> steps;
        Tokens tokens;
        std::vector<std::size_t> counts;
        std::string pending;
    } cases[] = {
        {"nothing", {}, {}, {}, ""},
        {"finish without text", {"|"}, {}, {0}, ""},
        {"one token", {"+a", "|"}, {"a"}, {1}, ""},
        {"finish called twice appends once", {"+a", "|", "|"}, {"a"}, {1, 1}, ""},
        {"pieces make one token", {"+ab", "+", "+cd", "|"}, {"abcd"}, {1}, ""},
        {"empty text adds nothing", {"+", "|"}, {}, {0}, ""},
        {"tokens in order", {"+x", "|", "+y", "|", "|", "+z", "|"}, {"x", "y", "z"}, {1, 2, 2, 3}, ""},
        {"text after the last finish stays pending", {"+x", "|", "+y"}, {"x"}, {1}, "y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MastheadHeaderSetMaker maker;
        EXPECT_EQ(RunSteps(maker, c.steps), c.counts);
        EXPECT_EQ(maker.GetTokens(), c.tokens);
        EXPECT_EQ(maker.GetTokenCount(), c.tokens.size());
        for (std::size_t i = 0; i < c.tokens.size(); ++i) EXPECT_EQ(maker.GetToken(i), c.tokens[i]);
        // Text added after the last finish must still be here and not in the list.
        EXPECT_EQ(maker.GetPendingToken(), c.pending);
    }
}

TEST(TrustMastheadHeaderSet, EachValueReceivedIsOneToken) {
    MastheadHeaderSetMaker maker;
    // Calls go through the base class, as they would from a sender that knows only DataReceiver.
    DataReceiver& receiver = maker;
    receiver.Begin();
    // Two pieces between one Begin and End must join into a single token.
    receiver.ReceiveAndReturn("http://exempt.example").ReceiveAndReturn("/site");
    receiver.End();
    SendDataToReceiver(receiver, "");  // an empty value
    SendDataToReceiver(receiver, "http://other.example/site");
    // Three values were sent but two tokens are expected, since the empty one adds none.
    EXPECT_EQ(maker.GetTokens(), (Tokens{"http://exempt.example/site", "http://other.example/site"}));
}
