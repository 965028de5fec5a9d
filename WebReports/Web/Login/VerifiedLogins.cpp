/*
 * Answers repeated logins from one entry per name key, which holds a digest, the time of the check
 * and a session token. SessionOf may mark the entry as being renewed, and the mark stays until
 * Remember writes a new entry, EndRenewal clears it or the entry is dropped. Times come from the
 * caller. Keys and digests are worked out before the mutex is taken, so it is held only for work
 * on the map.
 */
#include "WebReports/Web/Login/VerifiedLogins.h"

#include <algorithm>

#include "WebReports/Web/Login/LoginAttemptLimits.h"

VerifiedLogins::VerifiedLogins(const Limits& limits) : limits_(limits) {}

VerifiedLogins& VerifiedLogins::Instance() {
    static VerifiedLogins record;
    return record;
}

std::optional<VerifiedLogins::Match> VerifiedLogins::SessionOf(std::string_view name, std::string_view storedHash,
                                                               std::string_view password, Clock::time_point now) {
    const std::string nameKey = LoginNameKey(name);
    const LoginCredentialDigests::Digest digest = digests_.Of(name, storedHash, password);
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(nameKey);
    if (found == entries_.end()) return std::nullopt;
    Entry& entry = found->second;
    // An entry that fails here stays in the map, so a login with a wrong password does not push
    // out a good entry.
    if (!SameCredentialDigest(entry.digest, digest) || now - entry.checked >= limits_.lifetime) return std::nullopt;
    Match match{entry.sessionToken, false};
    // With a lifetime of 300 s and a renewal of 60 s this holds from 240 s on. The min keeps the
    // threshold from falling below zero when the renewal is the longer.
    if (!entry.renewing && now - entry.checked >= limits_.lifetime - std::min(limits_.renewal, limits_.lifetime)) {
        entry.renewing = true;
        match.renew = true;
    }
    return match;
}

void VerifiedLogins::Remember(std::string_view name, std::string_view storedHash, std::string_view password,
                              std::string_view sessionToken, Clock::time_point now) {
    const std::string nameKey = LoginNameKey(name);
    const LoginCredentialDigests::Digest digest = digests_.Of(name, storedHash, password);
    std::lock_guard lock(mutex_);
    // Overwriting a known name needs no room, so it evicts nobody.
    if (!entries_.contains(nameKey) && entries_.size() >= limits_.names) {
        std::erase_if(entries_, [&](const auto& entry) { return now - entry.second.checked >= limits_.lifetime; });
        if (entries_.size() >= limits_.names) {
            entries_.erase(std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
                return a.second.checked < b.second.checked;
            }));
        }
    }
    entries_[nameKey] = Entry{digest, now, std::string(sessionToken), false};
}

void VerifiedLogins::EndRenewal(std::string_view name) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(nameKey);
    if (found != entries_.end()) found->second.renewing = false;
}

void VerifiedLogins::ReplaceSession(std::string_view name, std::string_view sessionToken) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(nameKey);
    // The digest, the time and the renewal mark stay, so a new session does not lengthen the
    // entry's life.
    if (found != entries_.end()) found->second.sessionToken = sessionToken;
}

void VerifiedLogins::Forget(std::string_view name) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    entries_.erase(nameKey);
}

std::size_t VerifiedLogins::GetSize() {
    std::lock_guard lock(mutex_);
    return entries_.size();
}
