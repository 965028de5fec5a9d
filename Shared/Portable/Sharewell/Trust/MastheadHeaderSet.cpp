/*
 * Moves the pending text into the token list unless it is empty.
 */
#include "Sharewell/Trust/MastheadHeaderSet.h"

#include <utility>

std::size_t MastheadHeaderSetMaker::FinishToken() {
    if (!pending_.empty()) {
        tokens_.push_back(std::move(pending_));
        // A moved-from string has unspecified content, so it is emptied explicitly.
        pending_.clear();
    }
    return tokens_.size();
}
