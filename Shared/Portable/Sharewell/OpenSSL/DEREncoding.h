#pragma once
// Encoding OpenSSL objects to DER into a growable buffer: the caller's
// storage (often on the stack) serves when the encoding fits, a heap block
// owned by the buffer otherwise, so no OpenSSL allocation has to be freed by
// hand.

#include <cstddef>

#include "Sharewell/Base/GrowableByteBuffer.h"

// Appends the encoding that the i2d function gives for the object at the
// buffer's write position. False, with nothing appended, when OpenSSL cannot
// encode the object.
template <class Object>
bool AppendDER(GrowableByteBuffer& buffer, const Object* object, int (*encode)(const Object*, unsigned char**)) {
    const int length = encode(object, nullptr);
    if (length <= 0) return false;
    buffer.Reserve(static_cast<std::size_t>(length));
    unsigned char* cursor = buffer.GetWritePosition();
    if (encode(object, &cursor) != length) return false;
    buffer.Advance(static_cast<std::size_t>(length));
    return true;
}
