#include "Sharewell/HTTP/Server/ArrivalTimeWriter.h"

void ArrivalTimeWriter::Begin() {
    total_ = 0;
    output_.Begin();
    const char start = 0;
    output_.Receive(ConstData(&start, 1));
}

void ArrivalTimeWriter::Receive(std::uint64_t, std::uint64_t count, std::uint64_t time) {
    char record[8];
    MutableData out(record, sizeof record);
    WriteUInt32BigEndian(static_cast<std::uint32_t>(count), out);
    WriteUInt32BigEndian(static_cast<std::uint32_t>(time), out);
    output_.Receive(ConstData(record, sizeof record));
    total_ += count;
}

void ArrivalTimeWriter::End() { output_.End(); }
