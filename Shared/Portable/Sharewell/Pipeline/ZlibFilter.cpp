/*
 * Runs zlib's inflate or deflate over ranges the caller owns, moving the start of each range past
 * what was read or written. The mode given at construction picks the zlib functions for every
 * later call, cleanup included. Filter, Finish and Reset share an end-of-stream flag: once it is
 * set, more input is an error and Finish has nothing left to do, until Reset clears it. The data
 * maker resets its filter at Begin and leaves the rest to a FilterDataMaker attached to that
 * filter.
 */
#include "Sharewell/Pipeline/ZlibFilter.h"

#include <zlib.h>

#include <climits>

struct ZlibFilter::Stream {
    // Must start zeroed: null allocator fields make zlib use its own, and inflateInit looks at the
    // input fields.
    z_stream z{};
};

namespace {

// zlib counts in uInt; hand it at most that much at a time.
uInt ClampedSize(std::size_t size) { return size > UINT_MAX ? UINT_MAX : static_cast<uInt>(size); }

}  // namespace

ZlibFilter::ZlibFilter(int mode) : stream_(std::make_unique<Stream>()), inflating_(mode != kDeflate) {
    const int result = inflating_ ? inflateInit(&stream_->z) : deflateInit(&stream_->z, Z_DEFAULT_COMPRESSION);
    // Throwing from the constructor skips the destructor, so no End function runs on a stream that
    // never started.
    if (result != Z_OK) throw ZlibInitError();
}

ZlibFilter::~ZlibFilter() {
    if (inflating_) {
        inflateEnd(&stream_->z);
    } else {
        deflateEnd(&stream_->z);
    }
}

void ZlibFilter::Reset() {
    const int result = inflating_ ? inflateReset(&stream_->z) : deflateReset(&stream_->z);
    if (result != Z_OK) throw ZlibInitError();
    streamEnded_ = false;
}

void ZlibFilter::Filter(ConstData& input, MutableData& output) {
    z_stream& z = stream_->z;
    while (!input.empty() && !output.empty()) {
        // Reached only with input left over, so a stream that ends exactly on the last byte passes
        // and one byte more throws.
        if (streamEnded_) throw ZlibDataError();
        z.next_in = const_cast<Bytef*>(input.bytes());  // zlib does not write its input
        z.avail_in = ClampedSize(input.size());
        z.next_out = reinterpret_cast<Bytef*>(output.begin);
        z.avail_out = ClampedSize(output.size());
        const uInt inBefore = z.avail_in;
        const uInt outBefore = z.avail_out;
        const int result = inflating_ ? inflate(&z, Z_NO_FLUSH) : deflate(&z, Z_NO_FLUSH);
        // Both ranges advance before the result is judged, so they are right even when an
        // exception follows.
        input.begin += inBefore - z.avail_in;
        output.begin += outBefore - z.avail_out;
        if (result == Z_STREAM_END) {
            streamEnded_ = true;
        } else if (result == Z_BUF_ERROR) {
            return;  // no progress possible now; more room or more input will help
        } else if (result != Z_OK) {
            throw ZlibDataError();
        }
    }
}

bool ZlibFilter::Finish(MutableData& output) {
    if (streamEnded_) return true;
    // Without room, inflate would write nothing and the check below would take that for a stream
    // cut short.
    if (output.empty()) return false;
    z_stream& z = stream_->z;
    z.next_in = nullptr;
    z.avail_in = 0;
    z.next_out = reinterpret_cast<Bytef*>(output.begin);
    z.avail_out = ClampedSize(output.size());
    const uInt outBefore = z.avail_out;
    // Deflating may need several calls with fresh room before Z_STREAM_END; until then the result
    // is false.
    const int result = inflating_ ? inflate(&z, Z_SYNC_FLUSH) : deflate(&z, Z_FINISH);
    const uInt written = outBefore - z.avail_out;
    output.begin += written;
    if (result == Z_STREAM_END) {
        streamEnded_ = true;
        return true;
    }
    if (result != Z_OK && result != Z_BUF_ERROR) throw ZlibDataError();
    // Inflating without input: unless zlib still had output to give, the
    // stream was cut short.
    if (inflating_ && written == 0) throw ZlibDataError();
    return false;
}

ZlibDataMaker::ZlibDataMaker(int mode) : filter_(mode) {}

ZlibDataMaker::ZlibDataMaker(int mode, DataReceiver& receiver) : filter_(mode) { SetReceiver(receiver); }

void ZlibDataMaker::SetReceiver(DataReceiver& receiver) { maker_.Attach(filter_, receiver); }

void ZlibDataMaker::Begin() {
    // Comes first so that a failed reset throws before maker_ has begun anything.
    filter_.Reset();
    maker_.Begin();
}

void ZlibDataMaker::Receive(ConstData data) { maker_.Receive(data); }

void ZlibDataMaker::End() { maker_.End(); }
