#pragma once
// PushBackDataReader: a DataReader over another that can put bytes back in
// front of the stream, up to 1024 bytes in all. Bytes pushed back last are
// read first.

#include <array>
#include <cstddef>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"

class PushBackDataReader : public DataReader {
public:
    static constexpr std::size_t kCapacity = 1024;

    explicit PushBackDataReader(DataReader& inner) : inner_(inner) {}

    // Puts the bytes in front of the stream; PushBackBufferOverflow (nothing
    // pushed) when they do not fit beside the bytes already pushed back.
    void PushBack(ConstData data);

    bool HasMore() override { return start_ < kCapacity || inner_.HasMore(); }
    // Fills the range: pushed-back bytes first, then from the inner reader.
    void ReadExactly(MutableData target) override;
    void Read(MutableData target) { ReadExactly(target); }
    // Pushed-back bytes when there are any, else what the inner reader gives.
    std::size_t ReadSome(MutableData target) override;

    std::size_t GetPushedBackSize() const { return kCapacity - start_; }

private:
    // Moves pushed-back bytes into the range; returns the count.
    std::size_t TakePushedBack(MutableData target);

    DataReader& inner_;
    std::array<char, kCapacity> buffer_{};
    std::size_t start_ = kCapacity;  // pushed-back bytes are buffer_[start_, kCapacity)
};
