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
                                                        std::string_view password, bool firstRank,
                                                        const std::function<StoredPasswordMatch()>& check) {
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
            if (!under->failure) return Outcome{under->match, false};
            // A first-rank request asks the pool itself (or shares the next
            // check) rather than take the refusal of another's rank.
            if (!firstRank || !IsPasswordPoolRefusal(under->failure)) std::rethrow_exception(under->failure);
        }
    }
    // Lands the flight however the check ends, so that no one waits for ever.
    const auto land = [&](StoredPasswordMatch match, std::exception_ptr failure) {
        {
            std::lock_guard lock(mutex_);
            flight->match = match;
            flight->failure = std::move(failure);
            flight->landed = true;
            flights_.erase(key);
        }
        landed_.notify_all();
    };
    StoredPasswordMatch match = StoredPasswordMatch::None;
    try {
        match = check();
    } catch (...) {
        land(match, std::current_exception());
        throw;
    }
    land(match, nullptr);
    return Outcome{match, true};
}

std::size_t PasswordCheckFlights::GetFlights() {
    std::lock_guard lock(mutex_);
    return flights_.size();
}

std::size_t PasswordCheckFlights::GetSharing() {
    std::lock_guard lock(mutex_);
    return sharing_;
}
