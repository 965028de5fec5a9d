/*
 * Pins the scope texts, the reserved names and the encoding to exact strings.
 */
#include "AdminTool/Utilities/ClientSettingIdentifier.h"

#include <gtest/gtest.h>

namespace {

TEST(ClientSettingIdentifier, NamesScopesAndEncodings) {
    const ClientSettingIdentifier setting("Ops Owner");
    EXPECT_EQ(setting.GetName(), "Ops Owner");
    EXPECT_EQ(setting.GetScope().GetScopeName(), "Local");
    EXPECT_EQ(setting.GetScope().GetRelevanceObjectName(), "client");

    EXPECT_EQ(ReservedSettingName(""), "__");
    EXPECT_EQ(RelaySelectAutomaticSettingName(), "__RelaySelect_Automatic");
    EXPECT_EQ(RelayServer1SettingName(), "__RelayServer1");
    EXPECT_EQ(RelayServer2SettingName(), "__RelayServer2");

    EXPECT_EQ(EncodeSettingName("Site_Owner-2 of Ops"), "Site_Owner-2 of Ops");
    EXPECT_EQ(EncodeSettingName("a.b"), "a%2eb");
    // The newline shows that the leading zero is kept (%0a), and the byte E9 that a value above
    // 127 still gives just two lower-case digits.
    EXPECT_EQ(EncodeSettingName("100%\"x\"\n\xE9"), "100%25%22x%22%0a%e9");
}

}  // namespace
