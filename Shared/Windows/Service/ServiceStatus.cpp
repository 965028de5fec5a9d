/*
 * Builds the newline-separated notification text for one service state, with the STATUS=
 * assignment last and no line break after it.
 */
#include "Windows/Service/ServiceStatus.h"

std::string ServiceStatusNotification(std::uint32_t state, std::uint32_t waitHintMilliseconds) {
    std::string message;
    // Milliseconds become microseconds in 64 bits, because a hint above 4294967 would overflow 32:
    // 3000 gives EXTEND_TIMEOUT_USEC=3000000. A hint of zero adds no line.
    auto extend = [&] {
        if (waitHintMilliseconds > 0)
            message += "EXTEND_TIMEOUT_USEC=" + std::to_string(std::uint64_t{waitHintMilliseconds} * 1000) + "\n";
    };
    switch (state) {
        case SERVICE_START_PENDING:
            extend();
            message += "STATUS=Starting";
            break;
        case SERVICE_RUNNING: message += "READY=1\nSTATUS=Running"; break;
        case SERVICE_STOP_PENDING:
            message += "STOPPING=1\n";
            extend();
            message += "STATUS=Stopping";
            break;
        case SERVICE_STOPPED: message += "STOPPING=1\nSTATUS=Stopped"; break;
        case SERVICE_PAUSE_PENDING:
            extend();
            message += "STATUS=Pausing";
            break;
        case SERVICE_PAUSED: message += "STATUS=Paused"; break;
        case SERVICE_CONTINUE_PENDING:
            extend();
            message += "STATUS=Continuing";
            break;
        // An unknown state is still told by its number, without READY=1 or STOPPING=1.
        default: message += "STATUS=State " + std::to_string(state);
    }
    return message;
}
