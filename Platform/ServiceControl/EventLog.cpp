#include "Platform/ServiceControl/EventLog.h"

#include <syslog.h>

EventLogSource::EventLogSource(const std::string& sourceName, bool alsoToStandardError) : name_(sourceName) {
    ::openlog(name_.c_str(), LOG_PID | LOG_NDELAY | (alsoToStandardError ? LOG_PERROR : 0), LOG_DAEMON);
}

EventLogSource::~EventLogSource() { ::closelog(); }

void EventLogSource::Write(EventKind kind, const std::string& text) const {
    int priority = LOG_INFO;
    if (kind == EventKind::Error) priority = LOG_ERR;
    if (kind == EventKind::Warning) priority = LOG_WARNING;
    ::syslog(LOG_DAEMON | priority, "%s", text.c_str());
}
