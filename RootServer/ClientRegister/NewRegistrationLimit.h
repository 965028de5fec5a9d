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

// A registration the bound refuses; nothing was stored.
class TooManyNewRegistrations : public ExceptionPL {
public:
    // relays: refused by the bound on new relay registrations.
    TooManyNewRegistrations(std::uint32_t address, const NewRegistrationBound& bound, bool relays = false);
};

// Not locked: the registration list calls it under its record lock.
class NewRegistrationLimit {
public:
    // Counts one new registration of the address at the time (seconds), a
    // relay's when isRelay; TooManyNewRegistrations, counting nothing, when
    // the address's window holds the limit (for a relay, or the relay limit)
    // already.
    void Admit(std::uint32_t address, std::uint32_t now, const NewRegistrationBound& bound, bool isRelay = false);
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

    std::unordered_map<std::uint32_t, Window> windows_;
    std::uint32_t lastSweep_ = 0;
};
