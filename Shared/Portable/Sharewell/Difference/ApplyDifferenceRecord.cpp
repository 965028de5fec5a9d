#include "Sharewell/Difference/ApplyDifferenceRecord.h"

#include <algorithm>
#include <array>

#include "Sharewell/Difference/DifferenceReceiver.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileReader.h"

namespace {

constexpr std::size_t kPieceSize = 1024;

class RecordInput {
public:
    RecordInput(DataReader& input, std::uint64_t size) : input_(input), remaining_(size) {}

    bool AtEnd() const { return remaining_ == 0; }

    void Read(MutableData target) {
        if (target.size() > remaining_) throw FormatError();
        input_.ReadExactly(target);
        remaining_ -= target.size();
    }

    unsigned char ReadByte() {
        char byte = 0;
        Read(MutableData(&byte, 1));
        return static_cast<unsigned char>(byte);
    }

    std::uint64_t Remaining() const { return remaining_; }

private:
    DataReader& input_;
    std::uint64_t remaining_;
};

}  // namespace

void ApplyDifferenceRecord(DataReceiver& output, DataReader& input, std::uint64_t size, FileReader& oldFile,
                           DataReceiver& digest) {
    RecordInput record(input, size);
    std::array<char, kPieceSize> buffer;
    // Moves length bytes from a source to the output and the digest, a
    // buffer at a time.
    auto pump = [&](std::uint32_t length, auto read) {
        while (length > 0) {
            const std::size_t piece = std::min<std::size_t>(length, buffer.size());
            read(MutableData(buffer.data(), piece));
            const ConstData bytes(buffer.data(), piece);
            output.Receive(bytes);
            digest.Receive(bytes);
            length -= static_cast<std::uint32_t>(piece);
        }
    };
    while (!record.AtEnd()) {
        const unsigned char operation = record.ReadByte();
        const unsigned lengthBytes = operation & 0x0Fu;
        const unsigned code = operation & 0xF0u;
        if (lengthBytes == 0 || lengthBytes > 4) throw FormatError();
        std::uint32_t length = 0;
        for (unsigned index = 0; index < lengthBytes; ++index) {
            length |= static_cast<std::uint32_t>(record.ReadByte()) << (8 * index);
        }
        if (length > kLongestDifferenceOperation) throw FormatError();
        switch (code) {
            case kDifferenceInsert:
                if (length > record.Remaining()) throw FormatError();
                pump(length, [&](MutableData target) { record.Read(target); });
                break;
            case kDifferenceSkip: oldFile.SetPosition(oldFile.GetPosition() + length); break;
            case kDifferenceCopy: pump(length, [&](MutableData target) { oldFile.ReadExactly(target); }); break;
            default: throw FormatError();
        }
    }
}
