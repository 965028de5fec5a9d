#pragma once
// The Active Directory containers of the user's visible computers as a tree,
// built from the distinguished names the computers report (the reserved
// property "active directory path"); the filter value page shows it as
// indented, collapsible selects of "None", "Include" and "Exclude", one per
// container, with a script that keeps the selects of a branch consistent.
// The choices go back as "ADOption" values: the type digit and the path.

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "WebReports/Web/Html/Html.h"

class JavaScriptIncludeList;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

class WebReportsActiveDirectoryTree {
public:
    explicit WebReportsActiveDirectoryTree(std::string path) : name_(std::move(path)) {}

    // The child under the component; a new node named `path` when there is none.
    std::shared_ptr<WebReportsActiveDirectoryTree> GetOrAddChild(const std::string& component, const std::string& path);
    const std::string& GetName() const { return name_; }
    const std::unordered_map<std::string, std::shared_ptr<WebReportsActiveDirectoryTree>>& GetChildren() const {
        return children_;
    }

    // Adds the containers of one distinguished name (the computer's own
    // component is no node).
    void AddDistinguishedName(const std::string& name);

private:
    std::string name_;
    std::unordered_map<std::string, std::shared_ptr<WebReportsActiveDirectoryTree>> children_{100};
};

// The tree of the "active directory path" results of the user's visible
// computers (error results left out).
void BuildActiveDirectoryTree(WebReportsDataContext& context, WebReportsActiveDirectoryTree& root);
// "var childNodes = new Array();", one entry per container (its parent's
// path first, then its children's), and the selection script.
std::string MakeActiveDirectoryScript(const WebReportsActiveDirectoryTree& root);
std::string ADChangeParentsScript();

// The path -> type (1 include, 2 exclude) choices of the "ADOption" values.
using ADSelections = std::map<std::string, int>;
// The selects of the node's children and, recursively, their subtrees.
void PrintActiveDirectoryLevel(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                               const WebReportsActiveDirectoryTree& node, const Html& indentation,
                               const ADSelections& selections, std::set<std::string>& usedIdentifiers);
