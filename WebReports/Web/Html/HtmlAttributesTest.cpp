#include "WebReports/Web/Html/HtmlAttributes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>

namespace {

// Attributes and the scripts in them are made only of code and escaped
// texts: no text becomes either.
static_assert(!std::is_constructible_v<HtmlAttributes, std::string>);
static_assert(!std::is_constructible_v<HtmlAttributes, std::string_view>);
static_assert(!std::is_constructible_v<HtmlAttributes, const char*>);
static_assert(!std::is_constructible_v<AttributeScript, std::string>);
static_assert(!std::is_constructible_v<AttributeScript, std::string_view>);
static_assert(!std::is_constructible_v<AttributeScript, const char*>);
static_assert(!std::is_constructible_v<HtmlAttributes, AttributeScript>);
static_assert(std::is_convertible_v<const char (&)[4], HtmlAttributes>);
static_assert(std::is_convertible_v<const char (&)[4], AttributeScript>);
// A buffer filled at run time is no literal.
static_assert(!std::is_constructible_v<HtmlAttributes, char (&)[4]>);
static_assert(!std::is_constructible_v<AttributeScript, char (&)[4]>);

TEST(HtmlAttributesTest, ValuesAreEscapedByTheirKind) {
    const std::string hostile = "x\" onmouseover=\"alert(1)\" a=\"<&>";
    EXPECT_EQ(HtmlAttributes::Value("id", hostile).Markup(),
              "id=\"x&quot; onmouseover=&quot;alert(1)&quot; a=&quot;&lt;&amp;&gt;\"");
    // An address keeps the separators of its query.
    EXPECT_EQ(HtmlAttributes::Address("href", "/webreports?a=1&b=\"<>").Markup(),
              "href=\"/webreports?a=1&b=&quot;&lt;&gt;\"");
    EXPECT_EQ(HtmlAttributes::Number("colspan", 3).Markup(), "colspan=3");
    EXPECT_EQ(HtmlAttributes::Unquoted("bgcolor", "#1AE92D").Markup(), "bgcolor=#1AE92D");
    EXPECT_EQ(HtmlAttributes::Unquoted("bgcolor", "red onclick=x").Markup(), "bgcolor=\"red onclick=x\"");
    EXPECT_EQ(HtmlAttributes::Unquoted("bgcolor", "").Markup(), "bgcolor=\"\"");
    EXPECT_EQ(HtmlAttributes::Event("onclick", "f();").Markup(), "onclick=\"f();\"");
    // Pieces join as they are.
    const HtmlAttributes joined = "class=\"c\" " + HtmlAttributes::Value("id", "i") + " ";
    EXPECT_EQ(joined.Markup(), "class=\"c\" id=\"i\" ");
    EXPECT_TRUE(HtmlAttributes().IsEmpty());
    EXPECT_FALSE(joined.IsEmpty());
}

TEST(HtmlAttributesTest, ScriptsTakeTextsAsScriptStrings) {
    // The quote and parenthesis of a database's name stay in its string.
    EXPECT_EQ(AttributeScript::String("x');alert(1);('").Code(), "'x\\');alert(1);(\\''");
    EXPECT_EQ(AttributeScript::StringContent("a\\b\r\n\"<&>").Code(), "a\\\\b\\r\\n&quot;&lt;&amp;&gt;");
    EXPECT_EQ(AttributeScript::Number(-7).Code(), "-7");
    EXPECT_EQ(AttributeScript::Identifier("wrlink0").Code(), "wrlink0");
    EXPECT_EQ(AttributeScript::Identifier("a.b();c").Code(), "a_b___c");
    AttributeScript script = "f(" + AttributeScript::String("a") + ")";
    script += ";";
    EXPECT_EQ(script.Code(), "f('a');");
    EXPECT_TRUE(AttributeScript().IsEmpty());
}

TEST(HtmlAttributesTest, AJavaScriptLinkKeepsItsPercentSigns) {
    // A "javascript:" address is percent-decoded before it runs: its "%"
    // stays a "%" of the script, and "%27" no apostrophe.
    const AttributeScript call = "f(" + AttributeScript::String("RemoteDB=x%27%29") + ")";
    EXPECT_EQ(HtmlAttributes::ScriptLink(call).Markup(), "href=\"javascript:f('RemoteDB=x%2527%2529')\"");
    EXPECT_EQ(HtmlAttributes::ScriptLink("document.forms.f.submit()").Markup(),
              "href=\"javascript:document.forms.f.submit()\"");
}

}  // namespace
