#pragma once
// The bound on new registrations from one address: registrations that make a
// record (a new computer id, an id not listed, a new id for an invalidated
// one) count in windows of a period per address, at most a limit in each.
// Without it one address could fill the registration list with ids, each of
// which would also be sent every notification. Registrations of ids already
// listed, take-overs among them, are not counted. Of those records, the ones
// that declare a relay (IsRelay) have a lower bound of their own in the same
// window: a relay counts against its parent's limit on child relays, so one
// address could otherwise fill every relay's places for child relays.
//
// A registration that a child relay passes on comes from the relay's one
// address for all of its agents; the relay names the agent it passes on,
// and a relay this server lists (the registration's ParentID is a relay
// registered from that address) has each agent it names counted in a window
// of its own in that relay's name, so that one agent behind a relay takes
// no other's place and the relay's agents register as they would here.

#include <cstdint>
#include <unordered_map>

#include "Sharewell/Base/Exceptions.h"

// The settings of the bound: NewRegistrationsPerAddress (0: no bound) and,
// of them, NewRelayRegistrationsPerAddress (0: no bound of their own) in
// NewRegistrationPeriod seconds.
struct NewRegistrationBound {
    std::uint32_t limit = 0;
    std::uint32_t periodSeconds = 60;
    std::uint32_t relayLimit = 0;
};

// Whom a new registration is counted against: the address it came from, or
// the agent a child relay named in that relay's name.
struct RegistrationSource {
    std::uint32_t address = 0;  // the agent's (IPv4, most significant byte first)
    std::uint32_t relay = 0;    // the relay that named it; 0 when it came itself
};

// A registration the bound refuses; nothing was stored.
class TooManyNewRegistrations : public ExceptionPL {
public:
    // relays: refused by the bound on new relay registrations.
    TooManyNewRegistrations(const RegistrationSource& source, const NewRegistrationBound& bound, bool relays = false);
};

// Not locked: the registration list calls it under its record lock.
class NewRegistrationLimit {
public:
    // Counts one new registration of the address at the time (seconds), a
    // relay's when isRelay; TooManyNewRegistrations, counting nothing, when
    // the address's window holds the limit (for a relay, or the relay limit)
    // already.
    void Admit(const RegistrationSource& source, std::uint32_t now, const NewRegistrationBound& bound,
               bool isRelay = false);
    void Admit(std::uint32_t address, std::uint32_t now, const NewRegistrationBound& bound, bool isRelay = false) {
        Admit(RegistrationSource{address, 0}, now, bound, isRelay);
    }
    // Addresses with a window still open (for tests).
    std::size_t Size() const { return windows_.size(); }

private:
    struct Window {
        std::uint32_t start = 0;
        std::uint32_t count = 0;
        std::uint32_t relays = 0;
    };
    // Windows past their period go at most once a period, so the map holds
    // only the addresses of the last two periods.
    void DropEndedWindows(std::uint32_t now, std::uint32_t periodSeconds);

    // By the relay (high 32 bits; 0 for none) and the address.
    std::unordered_map<std::uint64_t, Window> windows_;
    std::uint32_t lastSweep_ = 0;
};
