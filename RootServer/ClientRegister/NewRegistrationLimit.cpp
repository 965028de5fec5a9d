/*
 * Counts new registrations in one window per pair of relay and address, and throws once a window
 * is full. A window starts with the first registration counted in it, not at a fixed clock
 * boundary. Ended windows are restarted when their pair registers again, or removed by a sweep
 * that runs during later calls.
 */
#include "RootServer/ClientRegister/NewRegistrationLimit.h"

#include <string>

#include "RootServer/ClientRegister/RegistrationRecord.h"
#include "Sharewell/Base/Numerals.h"

namespace {

// Whether the window that began at start has ended by now (the clock set
// back counts as ended too).
bool NewRegistrationWindowEnded(std::uint32_t start, std::uint32_t now, std::uint32_t periodSeconds) {
    // The first test guards the unsigned subtraction, which would wrap when now is before start.
    // With start 100 and a period of 60, 159 is still inside the window and 160 has ended it.
    return now < start || now - start >= periodSeconds;
}

}  // namespace

TooManyNewRegistrations::TooManyNewRegistrations(const RegistrationSource& source, const NewRegistrationBound& bound,
                                                 bool relays)
    : ExceptionPL(std::string(relays ? "Too many new relay registrations from " : "Too many new registrations from ") +
                  FormatIPv4Address(source.address) +
                  (source.relay != 0 ? " through the relay " + FormatIPv4Address(source.relay) : std::string()) +
                  ": at most " + FormatUnsignedDecimal(relays ? bound.relayLimit : bound.limit) + " in " +
                  FormatUnsignedDecimal(bound.periodSeconds) + " seconds; try again later.") {}

void NewRegistrationLimit::Admit(const RegistrationSource& source, std::uint32_t now, const NewRegistrationBound& given,
                                 bool isRelay) {
    if (given.limit == 0 && given.relayLimit == 0) return;
    // A period of 0 becomes 1; with 0 each call would restart its window and nothing would be
    // refused.
    const NewRegistrationBound bound{given.limit, given.periodSeconds == 0 ? 1 : given.periodSeconds, given.relayLimit};
    DropEndedWindows(now, bound.periodSeconds);
    Window& window = windows_[(static_cast<std::uint64_t>(source.relay) << 32) | source.address];
    // The sweep may not have run since this window ended, so an old one can still be found here.
    if (window.count == 0 || NewRegistrationWindowEnded(window.start, now, bound.periodSeconds))
        window = Window{now, 0, 0};
    // Both bounds are tested before either counter rises, so a refusal uses up no place. With
    // limit 10 and relayLimit 2, a third relay is refused while the window still takes eight other
    // registrations.
    if (bound.limit != 0 && window.count >= bound.limit) throw TooManyNewRegistrations(source, bound);
    if (isRelay && bound.relayLimit != 0 && window.relays >= bound.relayLimit)
        throw TooManyNewRegistrations(source, bound, true);
    ++window.count;
    if (isRelay) ++window.relays;
}

void NewRegistrationLimit::DropEndedWindows(std::uint32_t now, std::uint32_t periodSeconds) {
    if (!NewRegistrationWindowEnded(lastSweep_, now, periodSeconds)) return;
    lastSweep_ = now;
    std::erase_if(windows_, [&](const auto& entry) {
        return NewRegistrationWindowEnded(entry.second.start, now, periodSeconds);
    });
}
