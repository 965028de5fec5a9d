#pragma once
// Receiver of the parts of a multipart body.

#include <cstdint>

#include "Sharewell/Base/DataInterfaces.h"

// Per multipart body: BeginMultipart; per part GetPartReceiver, whose
// receiver gets the part's lines (Begin, lines, End), then EndPart; then
// EndMultipart. Every operation has a default: parts are dropped.
class MultipartReceiver {
public:
    virtual ~MultipartReceiver();
    virtual void BeginMultipart(std::uint64_t offset);
    // The offset is the first byte of the part.
    virtual LineReceiver& GetPartReceiver(std::uint64_t offset);
    // The offset is where the part's content stops (its boundary begins).
    virtual void EndPart(std::uint64_t offset);
    virtual void EndMultipart(std::uint64_t offset);
};
