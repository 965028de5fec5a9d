#pragma once
// The values of a masthead header that may occur more than once (such as
// "x-vnt-action-lock-omit-site"), collected as a list of tokens: text is
// added to a pending token, and finishing the token moves it to the list.

#include <cstddef>
#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"

// As a DataReceiver each value received (Begin, Receive calls, End) is one
// token; an empty value adds none.
class MastheadHeaderSetMaker : public DataReceiver {
public:
    void Receive(ConstData data) override { AddText(data); }
    void End() override { FinishToken(); }

    // Appends text to the pending token.
    void AddText(ConstData text) { pending_.append(text.begin, text.size()); }
    // When the pending token is not empty, moves it to the token list (the
    // pending token is then empty). Returns the number of tokens.
    std::size_t FinishToken();

    std::size_t GetTokenCount() const { return tokens_.size(); }
    // The token at the position; the position must be below GetTokenCount.
    const std::string& GetToken(std::size_t index) const { return tokens_[index]; }
    const std::vector<std::string>& GetTokens() const { return tokens_; }
    const std::string& GetPendingToken() const { return pending_; }

private:
    std::string pending_;
    std::vector<std::string> tokens_;
};
