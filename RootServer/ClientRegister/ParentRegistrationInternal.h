#pragma once
// The pieces of ParentRegistration.cpp its tests call.

#include <cstdint>
#include <string>

// Where a relay registers: the client register's own ParentRelayURL setting
// when it is set, else the client register of the server the gather's
// ParentRelayURL names (its scheme, host and port with the path
// "/cgi-bin/vivazododuvo/ClientRegister.exe"); "" when the gather's
// ParentRelayURL is empty (this server is no relay) or names no host.
std::string ParentRegistrationURL(const std::string& clientRegisterParentURL, const std::string& gatherParentURL);

// The registration request to that URL, presenting the id (none when 0).
std::string BuildParentRegistrationRequest(const std::string& registerURL, std::uint64_t presentedID,
                                           std::uint32_t sequence);

// What the parent answered a registration.
struct ParentRegistrationReply {
    enum class Outcome {
        Registered,       // "Success", the id in `computerID`
        InvalidSequence,  // another machine holds the id presented, with a later sequence number
        Refused,          // anything else: `reason` says what
    };
    Outcome outcome = Outcome::Refused;
    std::uint64_t computerID = 0;
    std::string reason;
};

// Reads the body of the parent's reply (lines ended by CR LF).
ParentRegistrationReply ReadParentRegistrationReply(int status, const std::string& body);
