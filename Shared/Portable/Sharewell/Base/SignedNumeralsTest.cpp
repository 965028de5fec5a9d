#include "Sharewell/Base/SignedNumerals.h"
#include "Sharewell/Base/SignedNumeralsInternal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

TEST(BaseSignedNumerals, EveryValueCarriesASignOrABlank) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {5, "+5"}, {0, " 0"}, {-5, "-5"}, {INT64_MAX, "+9223372036854775807"}, {INT64_MIN, "-9223372036854775808"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatInt64WithSign(value), text) << value;
    EXPECT_EQ(FormatUInt16WithSign(0), " 0");
    EXPECT_EQ(FormatUInt16WithSign(65535), "+65535");
}
