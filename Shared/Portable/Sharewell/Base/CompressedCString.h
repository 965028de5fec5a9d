#pragma once
// A text kept zlib-compressed in a record that copies share. Records never
// change once made, so copies may be read on any thread.

#include <cstddef>
#include <memory>
#include <string>

#include "Sharewell/Base/ConstData.h"

class CompressedCString {
public:
    // The empty holder.
    CompressedCString() = default;

    // Compresses a text; an empty range gives the empty holder.
    static CompressedCString CompressedCStringFromText(ConstData text);

    // Adopts bytes that GetCompressedData gave earlier (a zlib stream); they are
    // checked only when the text is read. An empty range gives the empty holder.
    static CompressedCString FromCompressedData(ConstData compressed);

    // The stored UTF-8 inflated and converted to the process's ANSI code page,
    // as a C text: it ends at the first NUL. The empty holder gives "".
    // CompressedCStringDecompressionFailure when the store is damaged.
    std::string GetText() const;

    // The stored bytes inflated, unconverted and complete (NULs included).
    // CompressedCStringDecompressionFailure when the store is damaged.
    std::string GetRawText() const;

    // True when nothing is stored.
    bool IsEmpty() const { return !record_; }

    // Bytes held for the text (the compressed size), for memory estimates.
    std::size_t GetStoredSize() const;

    // The compressed bytes (a zlib stream); empty for the empty holder.
    ConstData GetCompressedData() const;

private:
    struct Record;
    std::shared_ptr<const Record> record_;
};
