#pragma once
// One registration of the client registration list, and its line in the list
// file: twelve fields separated by one tab, lines ended by "\n":
//
//   computer id, address (dotted, "Relay:" first when it came through a
//   relay), registration time, registration sequence number, resend pending,
//   report sequence number, is relay, parent id, origin server, origin
//   sequence, can handle many-version pings, resend second argument.
//
// Reading needs the first three fields; the others may be missing or empty
// and then read as 0 (false). Flags read true for any non-zero number.

#include <cstdint>
#include <string>

#include "Sharewell/Base/ConstData.h"

// The registration sequence number of a record invalidated by
// InvalidateAndReRegisterMe.
inline constexpr std::uint32_t kInvalidatedSequenceNumber = 0xFFFFFFFFu;

struct ClientRegistrationListItem {
    std::uint64_t computerID = 0;
    std::uint64_t parentID = 0;
    bool isRelay = false;
    bool throughRelay = false;
    std::uint32_t address = 0;           // IPv4, first octet in the high byte
    std::uint32_t registrationTime = 0;  // seconds since 1970
    std::uint32_t registrationSequence = 0;
    bool resendPending = false;
    std::uint32_t reportSequence = 0;
    std::uint32_t resendArgument2 = 0;
    std::uint32_t originServer = 0;
    std::uint64_t originSequence = 0;
    bool canHandleMVPings = false;

    friend bool operator==(const ClientRegistrationListItem&, const ClientRegistrationListItem&) = default;
};

// The line of a record, with its "\n".
void AppendRegistrationLine(std::string& out, const ClientRegistrationListItem& item);

// Reads one line (without its end); false when the line is corrupt.
bool ParseRegistrationLine(ConstData line, ClientRegistrationListItem& item);

// "a.b.c.d" of an address whose first octet is the high byte.
std::string FormatIPv4Address(std::uint32_t address);
// Four decimal parts of 0 to 255 separated by dots, shorter than 16
// characters; false otherwise.
bool ParseIPv4Address(ConstData text, std::uint32_t& address);
