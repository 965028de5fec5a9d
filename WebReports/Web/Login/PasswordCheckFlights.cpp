#include "WebReports/Web/Login/PasswordCheckFlights.h"

#include "WebReports/Web/Login/PasswordCheckPool.h"

namespace {

bool IsPasswordPoolRefusal(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const PasswordChecksBusy&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

PasswordCheckFlights& PasswordCheckFlights::Instance() {
    static PasswordCheckFlights flights;
    return flights;
}

PasswordCheckFlights::Outcome PasswordCheckFlights::Run(std::string_view name, std::string_view storedHash,
                                                        std::string_view password, bool firstRank, const Check& check) {
    const LoginCredentialDigests::Digest key = digests_.Of(name, storedHash, password);
    std::shared_ptr<Flight> flight;
    {
        std::unique_lock lock(mutex_);
        while (!flight) {
            const auto found = flights_.find(key);
            if (found == flights_.end()) {
                flight = std::make_shared<Flight>();
                flights_.emplace(key, flight);
                break;
            }
            const std::shared_ptr<Flight> under = found->second;
            ++sharing_;
            landed_.wait(lock, [&] { return under->landed; });
            --sharing_;
            if (!under->failure && under->admitted) return Outcome{true, under->match, false};
            // A check another request's limits refused is asked again; a
            // first-rank request asks the pool itself (or shares the next
            // check) rather than take the refusal of another's rank.
            if (under->failure && (!firstRank || !IsPasswordPoolRefusal(under->failure)))
                std::rethrow_exception(under->failure);
        }
    }
    // Lands the flight however the check ends, so that no one waits for ever.
    const auto land = [&](std::optional<StoredPasswordMatch> match, std::exception_ptr failure) {
        {
            std::lock_guard lock(mutex_);
            flight->admitted = match.has_value();
            flight->match = match.value_or(StoredPasswordMatch::None);
            flight->failure = std::move(failure);
            flight->landed = true;
            flights_.erase(key);
        }
        landed_.notify_all();
    };
    std::optional<StoredPasswordMatch> match;
    try {
        match = check();
    } catch (...) {
        land(StoredPasswordMatch::None, std::current_exception());
        throw;
    }
    land(match, nullptr);
    if (!match) return Outcome{false, StoredPasswordMatch::None, false};
    return Outcome{true, *match, true};
}

std::size_t PasswordCheckFlights::GetFlights() {
    std::lock_guard lock(mutex_);
    return flights_.size();
}

std::size_t PasswordCheckFlights::GetSharing() {
    std::lock_guard lock(mutex_);
    return sharing_;
}
