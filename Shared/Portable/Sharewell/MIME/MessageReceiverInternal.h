#pragma once
// The parts of MessageReceiver that only its own file and its tests use; not for
// other production code.

#include "Sharewell/MIME/MessageReceiver.h"

// The same with a value made of several pieces pushed one after another.
void FeedHeaderFieldPieces(MessageReceiver& receiver, std::uint64_t fieldOffset, std::uint64_t endOffset,
                           ConstData name, const std::vector<ConstData>& pieces);
