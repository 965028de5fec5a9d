#pragma once
// A root server that runs as a relay below a parent (the agent-style setting
// _VNTGather_Comm_ParentRelayURL set) registers with its parent's client
// register as a child relay, the way an agent registers: RegisterMe60 with
// IsRelay=1 and the User-Agent "VNTRelay <version>", presenting the computer
// id it holds, a sequence number above its last one and its version. The
// parent then counts it among the relays it passes each notification on to
// (by an HTTP GET of this server's client register at the parent's
// PingRequestPort), and the id the parent answers becomes this server's own
// computer id (the ComputerID setting): the mark it adds to the relay path
// of the notifications it passes on, and the parent of the agents that
// register here.
//
//   ParentRegistration registration;
//   const std::uint32_t wait = registration.RegisterIfRelay();   // seconds until the next one
//
// Without the registration the parent never heard of its child relay, and
// none of its notifications (a new action-site version above all) reached
// the agents behind it.

#include <cstdint>
#include <string>

// The client register of this server's parent, where it registers and
// passes its agents' registrations on to (ParentRegistrationURL of the
// settings as the registry holds them now); "" when this server has no
// parent.
std::string CurrentParentRegistrationURL();

class ParentRegistration {
public:
    // Registers with the parent when this server has one. Returns the
    // seconds until the next registration: ParentRegistrationPeriod (3,600)
    // after one the parent took, at most 60 after a failure (the status log
    // names the parent and the reason, a line a minute at most), and the
    // period when this server has no parent (it looks again then).
    std::uint32_t RegisterIfRelay();

private:
    // The time in seconds, one above the last sequence sent when that is not
    // less: it rises across restarts without a file of its own.
    std::uint32_t NextSequence();

    std::uint32_t lastSequence_ = 0;
    // The parent and id of the last registration the log told of.
    std::string announcedURL_;
    std::uint64_t announcedID_ = 0;
};
