#include "WebReports/Pages/FilterPages/ActiveDirectoryTreeInternal.h"

#include <gtest/gtest.h>

#include <regex>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

using Tree = WebReportsActiveDirectoryTree;

// The containers of the tree in its order, "component=>path" each, two
// blanks more a level.
std::vector<std::string> Paths(const Tree& tree, std::size_t node = Tree::kRoot, const std::string& indent = "") {
    std::vector<std::string> paths;
    for (const std::size_t child : tree.At(node).children) {
        paths.push_back(indent + tree.At(child).component + "=>" + tree.PathOf(child));
        for (const std::string& below : Paths(tree, child, indent + "  ")) paths.push_back(below);
    }
    return paths;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class ActiveDirectoryPage : public ::testing::Test {
protected:
    ActiveDirectoryPage() {
        CreateWebReportsSettingsKeys("localhost");
        scripts_.Include(JavaScriptIncludeList::kToggleDisplay);
    }
    std::string Write(const Tree& tree, const ADSelections& chosen = {}) {
        MemoryClientWriter client;
        WebReportsHTML writer(client);
        WriteActiveDirectoryTree(writer, scripts_, user_, tree, chosen);
        return client.Output();
    }

    TemporaryInstallationRoot root_;
    JavaScriptIncludeList scripts_;
    const WebReportsUser user_;
};

TEST(ActiveDirectoryTree, LevelsFromTheLastComponent) {
    struct Case {
        const char* name;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"CN=PC1,OU=Sales,DC=example,DC=net",
         {"DC=net=>DC=net", "  DC=example=>DC=example,DC=net", "    OU=Sales=>OU=Sales,DC=example,DC=net"}},
        {"CN=PC1,OU=Sales,DC=example,DC=com",
         {"DC=example=>DC=example,DC=com", "  OU=Sales=>OU=Sales,DC=example,DC=com"}},
        {"CN=PC1", {}},
        {"CN=PC1,DC=net", {"DC=net=>DC=net"}},
        {"CN=PC1,OU=A\\,B,DC=net", {"DC=net=>DC=net", "  OU=A\\,B=>OU=A\\,B,DC=net"}},
        {"CN=PC1,OU=\"x,y\",DC=net", {"DC=net=>DC=net", "  OU=\"x,y\"=>OU=\"x,y\",DC=net"}},
        {"CN=PC1,OU=O'Brien\\, Team,DC=net", {"DC=net=>DC=net", "  OU=O'Brien\\, Team=>OU=O'Brien\\, Team,DC=net"}},
        // Empty components keep their commas in the paths, a leading one
        // (the computer's own component empty) too.
        {"CN=PC1,,DC=net", {"DC=net=>DC=net", "  =>,DC=net"}},
        {"CN=PC1,,,OU=A,DC=net",
         {"DC=net=>DC=net", "  OU=A=>OU=A,DC=net", "    =>,OU=A,DC=net", "      =>,,OU=A,DC=net"}},
        {",OU=A,DC=net", {"DC=net=>DC=net", "  OU=A=>OU=A,DC=net"}},
        {",,DC=example,DC=com", {"DC=example=>DC=example,DC=com", "  =>,DC=example,DC=com"}},
    };
    for (const Case& c : cases) {
        Tree tree;
        EXPECT_TRUE(tree.AddDistinguishedName(c.name));
        EXPECT_EQ(Paths(tree), c.paths) << c.name;
        // Each container is found by its path, and only by it.
        for (std::size_t number = 1; number < tree.Size(); ++number) {
            EXPECT_EQ(tree.Find(tree.PathOf(number)), number) << tree.PathOf(number);
            EXPECT_EQ(tree.Find(tree.PathOf(number) + "x"), std::nullopt);
        }
    }
    const auto split = [](std::string_view name) {
        std::vector<std::string> parts;
        for (const NameComponent& component : SplitDistinguishedName(name))
            parts.emplace_back(name.substr(component.begin, component.end - component.begin));
        return parts;
    };
    EXPECT_EQ(split("a,b,DC=COM"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(split("a,b,dc=com"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(split(",a\\,b,,\"c,d\","), (std::vector<std::string>{"", "a\\,b", "", "\"c,d\"", ""}));
    // Containers of several names share their branches, each child list in
    // the order of the components.
    Tree tree;
    for (const char* name : {"CN=a,OU=West,OU=Sales,DC=corp", "CN=b,OU=East,OU=Sales,DC=corp", "CN=c,OU=Dev,DC=corp"})
        tree.AddDistinguishedName(name);
    tree.SortChildren();
    EXPECT_EQ(Paths(tree), (std::vector<std::string>{
                               "DC=corp=>DC=corp", "  OU=Dev=>OU=Dev,DC=corp", "  OU=Sales=>OU=Sales,DC=corp",
                               "    OU=East=>OU=East,OU=Sales,DC=corp", "    OU=West=>OU=West,OU=Sales,DC=corp"}));
    EXPECT_EQ(tree.Find("OU=Sales,DC=elsewhere"), std::nullopt);
    EXPECT_EQ(tree.Find(""), std::nullopt);
}

// A container's label is its value as a person reads it, whatever escapes
// and quotes its component holds; its path stays as reported.
TEST(ActiveDirectoryTree, LabelsAreTheUnescapedValues) {
    const std::pair<const char*, const char*> cases[] = {
        {"OU=O'Brien\\, Team", "O'Brien, Team"},
        {"OU=\"x,y\"", "x,y"},
        {"OU=\"say \\\"hi\\\"\"", "say \"hi\""},
        {"OU=A\\2CB", "A,B"},
        {"OU=a\\\\b", "a\\b"},
        {"OU=\\#1\\+\\=", "#1+="},
        {"OU=ends\\", "ends\\"},
        {"OU=", ""},
        {"", ""},
        {"L=Berlin", "Berlin"},
        {"DC=example", "example"},
    };
    for (const auto& [component, label] : cases) EXPECT_EQ(ComponentLabel(component), label) << component;
}

TEST_F(ActiveDirectoryPage, SelectsScriptsAndTheirChoices) {
    Tree tree;
    tree.AddDistinguishedName("CN=a,OU=Sales,DC=corp");
    tree.AddDistinguishedName("CN=b,OU=sales,DC=corp");
    tree.AddDistinguishedName("CN=c,OU=Team,OU=Sales,DC=corp");
    tree.AddDistinguishedName("CN=d,OU=O'Neil,DC=corp");
    tree.AddDistinguishedName("CN=e,OU=<b>x\"y,DC=corp");
    tree.AddDistinguishedName("CN=f,OU=Lab,DC=example,DC=com");
    tree.AddDistinguishedName("CN=g,OU=Smith\\, Team,DC=corp");
    const std::size_t team = *tree.Find("OU=Team,OU=Sales,DC=corp");
    const std::size_t sales = *tree.Find("OU=Sales,DC=corp");
    const std::size_t corp = *tree.Find("DC=corp");

    const std::string script = MakeActiveDirectoryScript(tree);
    EXPECT_NE(script.find("var childNodes = new Array();\n"), std::string::npos);
    const std::string id = "ad" + std::to_string(team);
    EXPECT_NE(script.find("childNodes['" + id + "'] = new Array( 'ad" + std::to_string(sales) + "' );\nadComponents['" +
                          id + "'] = 'OU=Team';\n"),
              std::string::npos)
        << script;
    EXPECT_NE(script.find("childNodes['ad" + std::to_string(corp) + "'] = new Array( ''"), std::string::npos);
    // A first-level container's component keeps its "DC=com".
    EXPECT_NE(script.find("= 'DC=example,DC=com';"), std::string::npos) << script;
    EXPECT_NE(script.find("'OU=O\\'Neil'"), std::string::npos) << "components are escaped as script strings";
    EXPECT_NE(script.find("function ADSelectChanged"), std::string::npos);
    EXPECT_NE(script.find("function ADPath"), std::string::npos);

    const std::string page = Write(tree, {{"OU=Team,OU=Sales,DC=corp", 2}, {"OU=sales,DC=corp", 1}, {"OU=Gone", 1}});
    // A chosen select posts its choice with its path, exactly as chosen ...
    EXPECT_NE(page.find("<SELECT name=\"ADOption\" SIZE=1 ID=\"" + id + "\""), std::string::npos) << page;
    EXPECT_NE(page.find("value=\"2OU=Team,OU=Sales,DC=corp\" selected"), std::string::npos);
    EXPECT_NE(page.find("value=\"1OU=sales,DC=corp\" selected"), std::string::npos);
    EXPECT_EQ(Count(page, "name=\"ADOption\""), 2u);
    // ... the others nothing, until their script names them.
    EXPECT_NE(page.find("<SELECT name=\"\" SIZE=1 ID=\"ad" + std::to_string(sales) + "\""), std::string::npos);
    EXPECT_EQ(Count(page, "<SELECT"), tree.Size() - 1);
    // The branches above a choice are open, the others closed.
    EXPECT_NE(page.find("id=\"ad" + std::to_string(sales) + "div\" style=\"display: inline\""), std::string::npos);
    EXPECT_NE(page.find("id=\"ad" + std::to_string(corp) + "div\" style=\"display: inline\""), std::string::npos);
    const std::size_t example = *tree.Find("DC=example,DC=com");
    EXPECT_NE(page.find("id=\"ad" + std::to_string(example) + "div\" style=\"display: none\""), std::string::npos);
    // Labels and values are escaped.
    EXPECT_NE(page.find("&lt;b&gt;x"), std::string::npos) << "labels are escaped";
    EXPECT_EQ(page.find("<b>x"), std::string::npos);
    // An escaped comma shows as a comma; the path keeps its escape.
    EXPECT_NE(page.find(">Smith, Team&nbsp;&nbsp;"), std::string::npos) << page;
    EXPECT_NE(script.find("= 'OU=Smith\\\\, Team';"), std::string::npos) << script;
    // Each line's indentation: 6 spaces, 4 more a level.
    // DC=corp, DC=example and the quoted rest of "OU=<b>x\"y,DC=corp".
    EXPECT_EQ(Count(page, "tab-size: 6\">\t</span>"), 3u);
    EXPECT_EQ(Count(page, "tab-size: 10\">\t</span>"), 5u);
    EXPECT_EQ(Count(page, "tab-size: 14\">\t</span>"), 1u);  // OU=Team
    EXPECT_EQ(Count(page, "<div "), Count(page, "</div>"));
}

// A name deeper than any directory is cut at the deepest level, and the page
// grows with the components it shows: each container written once, with its
// own component, without recursion (in the checked build, a recursion over
// 3,000 components overflowed the stack).
TEST_F(ActiveDirectoryPage, ADeepNameIsCutAndThePageGrowsWithItsContainers) {
    std::string deep = "CN=SIM1";
    for (int level = 0; level < 3960; ++level) deep += ",a";
    deep += ",DC=corp";
    ASSERT_EQ(deep.size(), 7935u);  // the longest text the results table holds
    Tree tree;
    EXPECT_FALSE(tree.AddDistinguishedName(deep));
    EXPECT_TRUE(tree.AddDistinguishedName("CN=x,OU=Sales,DC=corp"));
    EXPECT_EQ(tree.GetCutNames(), 1u);
    EXPECT_EQ(tree.Size(), 1 + Tree::kDeepestContainerLevel + 1);
    std::size_t deepest = 0;
    for (std::size_t number = 1; number < tree.Size(); ++number) deepest = std::max(deepest, tree.At(number).level);
    EXPECT_EQ(deepest, Tree::kDeepestContainerLevel);
    // The deepest container shown, chosen: its branch is open to it.
    std::string last = "a";
    for (std::size_t level = 2; level < Tree::kDeepestContainerLevel; ++level) last += ",a";
    last += ",DC=corp";
    ASSERT_TRUE(tree.Find(last));
    EXPECT_EQ(tree.At(*tree.Find(last)).level, Tree::kDeepestContainerLevel);
    const std::string page = Write(tree, {{last, 1}});
    const std::string script = MakeActiveDirectoryScript(tree);
    EXPECT_NE(page.find("value=\"1" + last + "\" selected"), std::string::npos);
    EXPECT_EQ(Count(page, "style=\"display: inline\""), Tree::kDeepestContainerLevel - 1);
    EXPECT_NE(page.find("1 Active Directory paths are deeper than 100 containers"), std::string::npos);
    // Before: 363 MB for the whole name. A container's line and its division
    // are a few hundred bytes, its script entries a few dozen.
    EXPECT_LT(page.size(), 600 * tree.Size()) << page.substr(0, 2000);
    EXPECT_LT(script.size(), 2000 + 100 * tree.Size());

    // Wide and deep: 200 names of 100 levels each, 19,802 containers.
    Tree large;
    for (int name = 0; name < 200; ++name) {
        std::string text = "CN=pc" + std::to_string(name);
        for (int level = 0; level < 99; ++level) text += ",OU=u" + std::to_string(name);
        large.AddDistinguishedName(text + ",DC=corp");
    }
    EXPECT_EQ(large.Size(), 1 + 1 + 200 * 99);
    EXPECT_EQ(large.GetCutNames(), 0u);
    const std::string largePage = Write(large);
    EXPECT_LT(largePage.size(), 600 * large.Size());
    EXPECT_LT(MakeActiveDirectoryScript(large).size(), 100 * large.Size());
    EXPECT_EQ(Count(largePage, "<div "), Count(largePage, "</div>"));
}

}  // namespace
