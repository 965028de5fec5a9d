#include "RootServer/ClientRegister/SequenceUpdate.h"

#include <cstring>
#include <string>

#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/TextCompare.h"

namespace {

constexpr const char* kHeader = "VNTSequenceUpdate 1.0";
constexpr std::size_t kHeaderSize = 22;
constexpr std::size_t kSequencePieceSize = 16384;

std::uint32_t BigEndian32(const unsigned char* bytes) {
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
}

// Reads until the count is filled, the body ends or a read fails; false only
// when a read failed.
bool ReadUpTo(ClientWriter& writer, unsigned char* buffer, std::size_t wanted, std::size_t& got) {
    got = 0;
    while (got < wanted) {
        std::size_t count = 0;
        if (!writer.Read(buffer + got, wanted - got, count)) return false;
        if (count == 0) break;
        got += count;
    }
    return true;
}

}  // namespace

void SequenceUpdatingDataSink::Receive(ConstData data) {
    const unsigned char* next = data.bytes();
    std::size_t left = data.size();
    while (left > 0) {
        const std::size_t take = std::min(left, sizeof record_ - held_);
        std::memcpy(record_ + held_, next, take);
        held_ += take;
        next += take;
        left -= take;
        if (held_ == sizeof record_) {
            list_.SetSequenceNumber(BigEndian32(record_), BigEndian32(record_ + 4));
            ++applied_;
            held_ = 0;
        }
    }
}

void SequenceUpdatingDataSink::End() {
    if (applied_ != expected_ || held_ != 0)
        throw ExceptionPL("Sequence update expected " + std::to_string(expected_) + " records, but received " +
                          std::to_string(applied_) + " records.");
}

void HandleSequenceUpdate(ClientWriter& writer, std::int64_t contentLength, ClientRegistrationList& list) {
    unsigned char header[kHeaderSize + 1] = {};
    std::size_t headerRead = 0;
    if (!ReadUpTo(writer, header, kHeaderSize, headerRead)) throw ExceptionPL("Error reading posted sequence header.");
    if (headerRead == 0) throw ExceptionPL("Empty sequence data.");
    const char* text = reinterpret_cast<const char*>(header);
    if (!EqualsIgnoringCase(ConstData(text, std::strlen(text)), ConstData(kHeader)))
        throw ExceptionPL("Unsupported sequence update header.");

    unsigned char countBytes[4] = {};
    std::size_t countRead = 0;
    if (!ReadUpTo(writer, countBytes, sizeof countBytes, countRead) || countRead < sizeof countBytes)
        throw ExceptionPL("Error reading posted sequence record count.");
    const std::uint32_t expected = BigEndian32(countBytes);

    const std::uint64_t consumed = headerRead + sizeof countBytes;
    if (contentLength < 0 ||
        static_cast<std::uint64_t>(contentLength) != consumed + 8ull * static_cast<std::uint64_t>(expected))
        throw ExceptionPL("Sequence update content length and record count not consistent.");

    SequenceUpdatingDataSink sink(list, expected);
    sink.Begin();
    std::uint64_t remaining = static_cast<std::uint64_t>(contentLength) - consumed;
    unsigned char piece[kSequencePieceSize];
    while (remaining > 0) {
        std::size_t count = 0;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kSequencePieceSize));
        if (!writer.Read(piece, wanted, count) || count == 0) break;
        sink.Receive(ConstData(piece, count));
        remaining -= count;
    }
    sink.End();
}
