#pragma once
// Reads what a client register answered a registration (RegistrationReplies.h
// writes it), for a relay that passed an agent's registration on to its
// parent and answers the agent with what the parent said.

#include <cstdint>
#include <string>
#include <vector>

struct RegistrationReply {
    enum class Kind {
        Registered,          // "Success" and the fields below
        InvalidSequence,     // another machine holds the id presented
        TooManyChildren,     // the parent's count in `count`
        TooManyChildRelays,  // the same for relays
        Rejected,            // another "RelayRejectClient": `text` holds the whole body
        Error,               // "Error: <text>": `text` holds the text
        Unreadable,          // no registration reply at all: `text` says what came
    };
    Kind kind = Kind::Unreadable;
    std::uint64_t computerID = 0;
    bool resendPending = false;
    std::uint32_t reportSequence = 0;
    std::uint32_t resendArgument2 = 0;
    std::uint32_t count = 0;
    std::string text;
};

// The reply of the status and body given.
RegistrationReply ReadRegistrationReply(int status, const std::string& body);

// The lines of a reply body (ended by LF or CR LF), without their ends.
std::vector<std::string> SplitReplyLines(const std::string& body);
