#include "WebReports/Web/Login/VerifiedLogins.h"

#include <algorithm>
#include <cstdint>

#include "WebReports/Data/PasswordHashes/PasswordHashes.h"
#include "WebReports/Web/Login/LoginAttemptLimits.h"

namespace {

// Separates these digests from any other the server makes.
constexpr std::string_view kVerifiedLoginPurpose = "vantrel web reports verified login 1";

void AddPart(crypto_auth_hmacsha256_state& state, std::string_view part) {
    // Each part behind its length, so that no two sequences of parts give the
    // same input.
    unsigned char length[8];
    std::uint64_t size = part.size();
    for (unsigned char& byte : length) {
        byte = static_cast<unsigned char>(size & 0xff);
        size >>= 8;
    }
    crypto_auth_hmacsha256_update(&state, length, sizeof length);
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(part.data()), part.size());
}

}  // namespace

VerifiedLogins::VerifiedLogins(const Limits& limits) : limits_(limits) {
    if (sodium_init() < 0) throw PasswordHashingError("The cryptography library could not be set up.");
    crypto_auth_hmacsha256_keygen(key_.data());
}

VerifiedLogins::~VerifiedLogins() { sodium_memzero(key_.data(), key_.size()); }

VerifiedLogins& VerifiedLogins::Instance() {
    static VerifiedLogins record;
    return record;
}

VerifiedLogins::Digest VerifiedLogins::DigestOf(std::string_view nameKey, std::string_view storedHash,
                                                std::string_view password) const {
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key_.data(), key_.size());
    for (const std::string_view part : {kVerifiedLoginPurpose, nameKey, storedHash, password}) AddPart(state, part);
    Digest digest{};
    crypto_auth_hmacsha256_final(&state, digest.data());
    sodium_memzero(&state, sizeof state);
    return digest;
}

std::optional<std::string> VerifiedLogins::SessionOf(std::string_view name, std::string_view storedHash,
                                                     std::string_view password, Clock::time_point now) {
    const std::string nameKey = LoginNameKey(name);
    const Digest digest = DigestOf(nameKey, storedHash, password);
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(nameKey);
    if (found == entries_.end()) return std::nullopt;
    const bool same = sodium_memcmp(found->second.digest.data(), digest.data(), digest.size()) == 0;
    if (!same || now - found->second.checked >= limits_.lifetime) return std::nullopt;
    return found->second.sessionToken;
}

void VerifiedLogins::Remember(std::string_view name, std::string_view storedHash, std::string_view password,
                              std::string_view sessionToken, Clock::time_point now) {
    const std::string nameKey = LoginNameKey(name);
    const Digest digest = DigestOf(nameKey, storedHash, password);
    std::lock_guard lock(mutex_);
    if (!entries_.contains(nameKey) && entries_.size() >= limits_.names) {
        std::erase_if(entries_, [&](const auto& entry) { return now - entry.second.checked >= limits_.lifetime; });
        if (entries_.size() >= limits_.names) {
            entries_.erase(std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
                return a.second.checked < b.second.checked;
            }));
        }
    }
    entries_[nameKey] = Entry{digest, now, std::string(sessionToken)};
}

void VerifiedLogins::ReplaceSession(std::string_view name, std::string_view sessionToken) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(nameKey);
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
