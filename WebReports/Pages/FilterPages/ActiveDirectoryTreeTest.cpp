#include "WebReports/Pages/FilterPages/ActiveDirectoryTreeInternal.h"

#include <gtest/gtest.h>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// The paths of the tree, level by level, "path" per node.
std::vector<std::string> Paths(const WebReportsActiveDirectoryTree& node) {
    std::vector<std::string> paths;
    for (const auto& [component, child] : node.GetChildren()) {
        paths.push_back(component + "=>" + child->GetName());
        for (const std::string& below : Paths(*child)) paths.push_back("  " + below);
    }
    return paths;
}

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
    };
    for (const Case& c : cases) {
        WebReportsActiveDirectoryTree root("");
        root.AddDistinguishedName(c.name);
        EXPECT_EQ(Paths(root), c.paths) << c.name;
    }
    EXPECT_EQ(SplitDistinguishedName("a,b,DC=COM"), (std::vector<std::size_t>{0, 1, 3}));
    EXPECT_EQ(SplitDistinguishedName("a,b,dc=com").size(), 3u);
}

TEST(ActiveDirectoryTree, SelectsScriptsAndSectionIdentifiers) {
    TemporaryInstallationRoot root;
    CreateWebReportsSettingsKeys("localhost");
    WebReportsActiveDirectoryTree tree("");
    tree.AddDistinguishedName("CN=a,OU=Sales,DC=corp");
    tree.AddDistinguishedName("CN=b,OU=sales,DC=corp");
    tree.AddDistinguishedName("CN=c,OU=Team,OU=Sales,DC=corp");
    tree.AddDistinguishedName("CN=d,OU=O'Neil,DC=corp");
    tree.AddDistinguishedName("CN=e,OU=<b>x\"y,DC=corp");

    const std::string script = MakeActiveDirectoryScript(tree);
    EXPECT_NE(script.find("var childNodes = new Array();\n"), std::string::npos);
    EXPECT_NE(script.find("childNodes['DC=corp'] = new Array( ''"), std::string::npos);
    EXPECT_NE(script.find("childNodes['OU=Team,OU=Sales,DC=corp'] = new Array( 'OU=Sales,DC=corp' );"),
              std::string::npos);
    EXPECT_NE(script.find("'OU=O\\'Neil,DC=corp'"), std::string::npos) << "paths are escaped as script strings";
    EXPECT_NE(script.find("function ADSelectChanged"), std::string::npos);

    MemoryClientWriter client;
    WebReportsHTML writer(client);
    JavaScriptIncludeList scripts;
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    const WebReportsUser user;
    std::set<std::string> used;
    const ADSelections chosen{{"OU=Team,OU=Sales,DC=corp", 2}, {"OU=sales,DC=corp", 1}};
    PrintActiveDirectoryLevel(writer, scripts, user, tree, Html::Literal("&nbsp;"), chosen, used);
    const std::string page = client.Output();
    // Two containers that differ only in case get distinct sections.
    EXPECT_EQ(used.count("ou=sales,dc=corpdiv"), 1u);
    EXPECT_EQ(used.count("ou=sales,dc=corpdiv0"), 1u);
    EXPECT_NE(page.find("value=\"2OU=Team,OU=Sales,DC=corp\" selected"), std::string::npos);
    EXPECT_NE(page.find("value=\"1OU=sales,DC=corp\" selected"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;x"), std::string::npos) << "labels are escaped";
    EXPECT_EQ(page.find("<b>x"), std::string::npos);
    EXPECT_NE(page.find("value=\"0OU=&lt;b&gt;x&quot;y,DC=corp\""), std::string::npos) << "values too";
}

}  // namespace
