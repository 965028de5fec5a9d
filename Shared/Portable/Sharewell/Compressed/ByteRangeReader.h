#pragma once
// ByteRangeReader: a DataReader over bytes in memory, for compressed data
// held in a buffer. The bytes must outlive the reader.

#include <cstddef>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DataInterfaces.h"

class ByteRangeReader : public DataReader {
public:
    explicit ByteRangeReader(ConstData data) : rest_(data) {}

    bool HasMore() override { return !rest_.empty(); }
    // Raises EndOfFileError when fewer bytes remain; nothing is taken then.
    void ReadExactly(MutableData target) override;
    std::size_t ReadSome(MutableData target) override;

    ConstData GetRest() const { return rest_; }

private:
    ConstData rest_;
};
