#pragma once
// The status text of one action result row (":key=value:key=value...")
// decoded into fields, and the action state code the database stores for it
// (the ActionState values of ACTIONSTATESTRINGS: 0 to 28, errors -1 to -12).

#include <cstdint>
#include <string_view>

#include "Sharewell/Time/Instant.h"

struct ReportedActionStatus {
    // With the failure mark set the text is not read: only Unparsed is set.
    // Otherwise the text is decoded; NotANumeral or NumeralTooLarge for a
    // numeric key whose value is no 32-bit decimal numeral.
    ReportedActionStatus(std::string_view statusText, bool isFailure);

    int ComputeState() const;

    Instant StartTime;  // "ast" seconds, 0 when not given
    Instant EndTime;    // "lat" seconds
    std::uint16_t Fac = 0;
    std::uint16_t Ac = 0;
    std::uint8_t Line = 0;
    std::uint8_t DownloadFailure = 0;
    std::uint8_t Constraint = 0;
    std::uint8_t SystemConstraint = 0;

    bool Unparsed = false;
    bool Restart = false;
    bool Login = false;
    bool Active = false;
    bool Relevant = false;
    bool Constrained = false;
    bool DownloadFailureGiven = false;
    bool Cancelled = false;
    bool UserInput = false;
    bool Expired = false;
    bool Pending = false;
    bool OfferGiven = false;

private:
    void ApplyPair(std::string_view key, std::string_view value, bool hasValue, bool& lineFromOffer);
};
