#pragma once
// The Active Directory containers of the user's visible computers as a tree,
// built from the distinguished names the computers report (the reserved
// property "active directory path"); the filter value page shows it as
// indented, collapsible selects of "None", "Include" and "Exclude", one per
// container, with a script that keeps the selects of a branch consistent.
// The choices go back as "ADOption" values: the type digit and the
// container's path (its component and every one after it, as the computer
// reported them).
//
// What an agent reports is bounded: a name's containers below the
// kDeepestContainerLevel-th (counted from the last component) are left out
// of the tree, and the tree counts the names it cut. The page writes each
// container once, with its own component and the number of its parent; the
// script puts a chosen container's path together from them, so the page
// grows with the names' components, not with their paths.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class JavaScriptIncludeList;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

class WebReportsActiveDirectoryTree {
public:
    // No directory nests containers this deep; a deeper name shows its
    // containers down to this level.
    static constexpr std::size_t kDeepestContainerLevel = 100;
    // The number of the root, which has no component.
    static constexpr std::size_t kRoot = 0;

    struct Container {
        // The component as reported ("OU=Sales"); a first-level container
        // keeps a trailing "DC=COM" (any case) in `tail` (",DC=com").
        std::string component;
        std::string tail;
        std::size_t parent = kRoot;
        std::size_t level = 0;  // 1 for a first-level container
        // In the order of their components (CompareSortValues) once the
        // tree is sorted, else as they were added.
        std::vector<std::size_t> children;
    };

    WebReportsActiveDirectoryTree();

    // Adds the containers of one distinguished name (the computer's own
    // component is no container); false when the name was cut at
    // kDeepestContainerLevel.
    bool AddDistinguishedName(std::string_view name);
    // Puts every container's children in the order of their components.
    void SortChildren();

    bool IsEmpty() const { return containers_.size() == 1; }
    std::size_t Size() const { return containers_.size(); }
    const Container& At(std::size_t number) const { return containers_.at(number); }
    // The names cut at kDeepestContainerLevel.
    std::size_t GetCutNames() const { return cutNames_; }

    // A container's path: its component, then its parent's path after a
    // comma (a first-level container's: its component and tail). In time
    // of the path's length.
    std::string PathOf(std::size_t number) const;
    // The container whose path is the text, byte for byte; none otherwise.
    std::optional<std::size_t> Find(std::string_view path) const;

private:
    struct ChildKey {
        std::size_t parent;
        std::string component;
        bool operator==(const ChildKey& other) const { return parent == other.parent && component == other.component; }
    };
    struct ChildKeyHash {
        std::size_t operator()(const ChildKey& key) const;
    };

    std::vector<Container> containers_;
    std::unordered_map<ChildKey, std::size_t, ChildKeyHash> children_;
    std::size_t cutNames_ = 0;
};

// The tree of the "active directory path" results of the user's visible
// computers (error results left out), sorted.
void BuildActiveDirectoryTree(WebReportsDataContext& context, WebReportsActiveDirectoryTree& root);
// "var childNodes = new Array();", one entry per container (the number of
// its parent's select first, "" for a first-level one, then its children's),
// "var adComponents", each container's component (with its tail), and the
// selection script.
std::string MakeActiveDirectoryScript(const WebReportsActiveDirectoryTree& tree);
std::string ADChangeParentsScript();

// The path -> type (1 include, 2 exclude) choices of the "ADOption" values.
using ADSelections = std::map<std::string, int>;
// Every container's line (an indentation of 6 + 4 spaces per level below
// the first, its label and its select) and the collapsible division of its
// children, in the order of the tree, without recursion. A select is named
// "ADOption" and carries its path in its values only when it is chosen (by
// the selections, or later by its script); the others post nothing. The
// branches above a chosen container are open. Then, when names were cut,
// the sentence that says so.
void WriteActiveDirectoryTree(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                              const WebReportsActiveDirectoryTree& tree, const ADSelections& selections);
