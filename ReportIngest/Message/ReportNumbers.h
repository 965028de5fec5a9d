#pragma once
// Report numbers count an agent's reports: unsigned 32-bit values. The
// database keeps them in BIGINT columns; every statement must bind the full
// unsigned value (4294967295 stays 4294967295), never a signed 32-bit view of
// it, or numbers from 2147483648 on would be stored negative and every later
// report of that computer compared against a wrong value.

#include <cstdint>

// The report number as the database column holds it: zero high word.
constexpr std::int64_t ReportNumberForDatabase(std::uint32_t reportNumber) {
    return static_cast<std::int64_t>(reportNumber);
}
