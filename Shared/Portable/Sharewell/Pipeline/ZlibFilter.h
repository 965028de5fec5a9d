#pragma once
// zlib streams (RFC 1950: header, deflate data, Adler-32) as a DataFilter and
// as a DataReceiver.

#include <memory>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Pipeline/DataFilter.h"

// zlib refused to start a stream.
VNT_DECLARE_EXCEPTION(ZlibInitError, DebuggableException);
// The data is no valid zlib stream: damaged, cut short at Finish, or followed
// by bytes after its end.
VNT_DECLARE_EXCEPTION(ZlibDataError, DebuggableException);

// Mode 0 deflates at zlib's default level; any other mode inflates.
class ZlibFilter : public DataFilter {
public:
    static constexpr int kDeflate = 0;
    static constexpr int kInflate = 1;

    explicit ZlibFilter(int mode);
    ~ZlibFilter() override;
    ZlibFilter(const ZlibFilter&) = delete;
    ZlibFilter& operator=(const ZlibFilter&) = delete;

    bool IsInflating() const { return inflating_; }

    // Inflating, a byte after the end of the stream raises ZlibDataError.
    void Filter(ConstData& input, MutableData& output) override;
    // Deflating, writes the end of the stream. Inflating, writes what zlib
    // still holds; a stream that has not reached its end raises ZlibDataError.
    bool Finish(MutableData& output) override;
    // True once the end of the stream was written (deflating) or read
    // (inflating).
    bool AtStreamEnd() const { return streamEnded_; }
    // Starts a new stream in the same mode.
    void Reset();

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
    bool inflating_;
    bool streamEnded_ = false;
};

// A DataReceiver that pushes its bytes through a ZlibFilter to a downstream
// receiver it does not own: Begin passes through (and starts a new stream),
// Receive sends what the filter writes, End finishes the stream, sends the
// rest and passes End on.
class ZlibDataMaker : public DataReceiver {
public:
    explicit ZlibDataMaker(int mode);
    ZlibDataMaker(int mode, DataReceiver& receiver);

    void SetReceiver(DataReceiver& receiver);

    void Begin() override;
    void Receive(ConstData data) override;
    void End() override;

private:
    ZlibFilter filter_;
    FilterDataMaker maker_;
};

// A ZlibDataMaker that deflates.
class ZlibCompressingDataMaker : public ZlibDataMaker {
public:
    ZlibCompressingDataMaker() : ZlibDataMaker(ZlibFilter::kDeflate) {}
    explicit ZlibCompressingDataMaker(DataReceiver& receiver) : ZlibDataMaker(ZlibFilter::kDeflate, receiver) {}
};
