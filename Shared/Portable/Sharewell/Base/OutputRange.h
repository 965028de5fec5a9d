#pragma once
// Writing into a caller's fixed output range: the range's begin is the current
// position and advances as bytes are written.

#include "Sharewell/Base/ConstData.h"

// Copies as many source bytes as fit (overlapping ranges allowed), advances the
// output past them and returns the remaining output range. A source longer
// than the room is cut; never fails.
MutableData CopyIntoBuffer(MutableData& output, ConstData source);

// Stores one byte and advances the output; DataOverflow when it is full.
void PutByte(MutableData& output, char byte);
