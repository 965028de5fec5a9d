#pragma once
// The event log of a service: the system log (syslog), facility "daemon",
// tagged with the event source's name and the process id.

#include <string>

enum class EventKind { Error, Warning, Information };

class EventLogSource {
public:
    // Opens the source; with alsoToStandardError every entry is copied to
    // standard error (services running in the console).
    explicit EventLogSource(const std::string& sourceName, bool alsoToStandardError = false);
    EventLogSource(const EventLogSource&) = delete;
    EventLogSource& operator=(const EventLogSource&) = delete;
    ~EventLogSource();

    void Write(EventKind kind, const std::string& text) const;

private:
    std::string name_;  // the system log keeps a pointer to the tag
};
