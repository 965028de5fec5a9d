#include "Sharewell/HTTP/Server/ArrivalTimeReceiver.h"

ArrivalTimeReceiver::~ArrivalTimeReceiver() = default;

void ArrivalTimeReceiver::Begin() {}

void ArrivalTimeReceiver::End() {}

void WriteUInt32BigEndian(std::uint32_t value, MutableData& output) {
    if (output.size() < 4) throw DataTooSmall();
    for (int shift = 24; shift >= 0; shift -= 8) *output.begin++ = static_cast<char>((value >> shift) & 0xFF);
}

std::uint32_t ReadUInt32BigEndian(const char* bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}
