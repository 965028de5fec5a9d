#pragma once
// A DataReceiver that copies what it receives into a caller's fixed byte
// range. The sender takes the filled bytes (GetFilled) and drops what it has
// passed on (Consume), which makes room again. Data that does not fit raises
// DataOverflow and is not taken at all.

#include <cstddef>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"

class BufferFiller : public DataReceiver {
public:
    explicit BufferFiller(MutableData buffer);

    void Receive(ConstData data) override;

    // The bytes received and not yet consumed, from the start of the buffer.
    ConstData GetFilled() const { return ConstData(buffer_.begin, filled_); }
    std::size_t GetFilledSize() const { return filled_; }
    std::size_t GetCapacity() const { return buffer_.size(); }
    std::size_t GetRoom() const { return buffer_.size() - filled_; }
    bool IsFull() const { return filled_ == buffer_.size(); }

    // Drops the first count filled bytes (all of them when count is larger)
    // and moves the rest to the start of the buffer.
    void Consume(std::size_t count);

    // Drops every filled byte.
    void Clear() { filled_ = 0; }

private:
    MutableData buffer_;
    std::size_t filled_ = 0;
};
