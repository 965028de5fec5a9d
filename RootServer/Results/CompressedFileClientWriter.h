#pragma once
// CompressedFileClientWriter: lets one record of a compressed report bundle be
// stored as if it were a posted body. Reads take decompressed bytes from the
// bundle's reader; replies and reports go to the request's own writer.

#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Compressed/CompressedFileReader.h"

class CompressedFileClientWriter : public ClientWriter {
public:
    CompressedFileClientWriter(CompressedFileReader& reader, ClientWriter& request)
        : reader_(reader), request_(request) {}

    bool Write(const void* data, std::size_t length) override { return request_.Write(data, length); }
    // Exactly the asked number of bytes, or false with none when the bundle
    // cannot give them.
    bool Read(void* buffer, std::size_t length, std::size_t& bytesRead) override;
    void Report(int status, const char* text) override { request_.Report(status, text); }
    void CheckAbort() override { request_.CheckAbort(); }
    void PollInput() override {}

private:
    CompressedFileReader& reader_;
    ClientWriter& request_;
};
