/*
 * Keeps a text as a zlib stream in a shared record that is filled before it is published as const.
 * Compressing or adopting bytes creates the record, and GetRawText inflates it afresh on each
 * call. GetText builds on GetRawText, cutting at the first NUL and converting the rest. Empty
 * input creates no record, and a null record is what marks the empty holder.
 */
#include "Sharewell/Base/CompressedCString.h"

#include <zlib.h>

#include <climits>
#include <cstring>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/CodePage/TextConversion.h"

struct CompressedCString::Record {
    std::string compressed;
};

namespace {

// zlib counts in uInt; texts beyond that are not kept compressed here.
uInt CheckedLength(std::size_t length) {
    if (length > UINT_MAX) throw ConstDataCapacityExceeded();
    return static_cast<uInt>(length);
}

}  // namespace

CompressedCString CompressedCString::CompressedCStringFromText(ConstData text) {
    CompressedCString holder;
    if (text.empty()) return holder;
    // In and out value: compress reads it as the room available and overwrites it with the length
    // used, to which the buffer is then cut.
    uLongf size = compressBound(CheckedLength(text.size()));
    auto record = std::make_shared<Record>();
    record->compressed.resize(size);
    int result = compress(reinterpret_cast<Bytef*>(record->compressed.data()), &size, text.bytes(),
                          static_cast<uLong>(text.size()));
    if (result == Z_MEM_ERROR) throw std::bad_alloc();
    if (result != Z_OK) throw ConstDataCapacityExceeded();  // compressBound was too small: cannot happen
    record->compressed.resize(size);
    record->compressed.shrink_to_fit();
    holder.record_ = std::move(record);
    return holder;
}

CompressedCString CompressedCString::FromCompressedData(ConstData compressed) {
    CompressedCString holder;
    if (compressed.empty()) return holder;
    // Called only for its exception: GetRawText later narrows this size to uInt.
    CheckedLength(compressed.size());
    auto record = std::make_shared<Record>();
    record->compressed = compressed.ToString();
    holder.record_ = std::move(record);
    return holder;
}

std::string CompressedCString::GetRawText() const {
    if (!record_) return {};
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) throw CompressedCStringDecompressionFailure();
    // The stream is freed on every path out.
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&stream, inflateEnd);

    const std::string& in = record_->compressed;
    // zlib's next_in is not const here, but inflate only reads the input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());

    std::string text;
    char chunk[16384];
    int result = Z_OK;
    // Each pass yields at most one chunk, so a text of 40000 bytes comes out as 16384, 16384 and
    // 7232.
    while (result != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_MEM_ERROR) throw std::bad_alloc();
        // Z_BUF_ERROR here means the input ended before the stream did.
        if (result != Z_OK && result != Z_STREAM_END) throw CompressedCStringDecompressionFailure();
        text.append(chunk, sizeof chunk - stream.avail_out);
    }
    // Bytes after the end of the stream mean the record is not what was stored.
    if (stream.avail_in != 0) throw CompressedCStringDecompressionFailure();
    return text;
}

std::string CompressedCString::GetText() const {
    std::string raw = GetRawText();
    // Cuts before converting, so bytes behind the NUL never reach the conversion. Without a NUL
    // the length stays the same.
    raw.resize(std::strlen(raw.c_str()));
    return ConvertUTF8ToAnsi(raw);
}

std::size_t CompressedCString::GetStoredSize() const { return record_ ? record_->compressed.size() : 0; }

ConstData CompressedCString::GetCompressedData() const {
    return record_ ? ConstData(record_->compressed) : ConstData();
}
