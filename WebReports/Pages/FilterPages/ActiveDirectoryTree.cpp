#include "WebReports/Pages/FilterPages/ActiveDirectoryTreeInternal.h"

#include <algorithm>
#include <functional>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/RetrievedPropertySelector.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Web/Html/HTMLWriter.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/ToggleHeadings.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

std::vector<NameComponent> SplitDistinguishedName(std::string_view name) {
    std::vector<NameComponent> components;
    bool quoted = false;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\') {
            ++i;  // the escaped character
        } else if (name[i] == '"') {
            quoted = !quoted;
        } else if (name[i] == ',' && !quoted) {
            components.push_back({begin, i});
            begin = i + 1;
        }
    }
    const std::string_view last = name.substr(begin);
    if (!EqualsIgnoringCase(ConstData(last), ConstData(std::string_view("DC=COM"))))
        components.push_back({begin, name.size()});
    return components;
}

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ComponentLabel(std::string_view component) {
    const std::size_t equals = component.find('=');
    const std::string_view value = equals == std::string_view::npos ? component : component.substr(equals + 1);
    std::string label;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"') continue;  // the quotes of a quoted value
        if (c != '\\' || i + 1 == value.size()) {
            label += c;
            continue;
        }
        const int high = HexDigitValue(value[i + 1]);
        const int low = i + 2 < value.size() ? HexDigitValue(value[i + 2]) : -1;
        if (high >= 0 && low >= 0) {
            label += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            label += value[++i];
        }
    }
    return label;
}

std::size_t WebReportsActiveDirectoryTree::ChildKeyHash::operator()(const ChildKey& key) const {
    return std::hash<std::string>()(key.component) ^ (std::hash<std::size_t>()(key.parent) * 0x9E3779B97F4A7C15ULL);
}

WebReportsActiveDirectoryTree::WebReportsActiveDirectoryTree() : containers_(1) {}

bool WebReportsActiveDirectoryTree::AddDistinguishedName(std::string_view name) {
    const std::vector<NameComponent> components = SplitDistinguishedName(name);
    const std::size_t n = components.size();
    std::size_t node = kRoot;
    // Component i counted from the last; the first component (the
    // computer's own) is none.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (i == kDeepestContainerLevel) {
            ++cutNames_;
            return false;
        }
        const NameComponent& component = components[n - 1 - i];
        const std::size_t end = component.end;
        ChildKey key{node, std::string(name.substr(component.begin, end - component.begin))};
        const auto [entry, added] = children_.try_emplace(key, containers_.size());
        if (added) {
            Container container;
            container.component = std::move(key.component);
            // What a first-level container's path holds after its component.
            if (i == 0) container.tail = std::string(name.substr(end));
            container.parent = node;
            container.level = i + 1;
            containers_[node].children.push_back(containers_.size());
            containers_.push_back(std::move(container));
        }
        node = entry->second;
    }
    return true;
}

void WebReportsActiveDirectoryTree::SortChildren() {
    for (Container& container : containers_)
        std::stable_sort(container.children.begin(), container.children.end(), [this](std::size_t a, std::size_t b) {
            return CompareSortValues(containers_[a].component, containers_[b].component) < 0;
        });
}

std::string WebReportsActiveDirectoryTree::PathOf(std::size_t number) const {
    std::string path;
    for (std::size_t node = number; node != kRoot; node = containers_.at(node).parent) {
        const Container& container = containers_.at(node);
        // A comma before every component but the first, an empty one's too.
        if (node != number) path += ',';
        path += container.component;
        path += container.tail;
    }
    return path;
}

std::optional<std::size_t> WebReportsActiveDirectoryTree::Find(std::string_view path) const {
    const std::vector<NameComponent> components = SplitDistinguishedName(path);
    std::size_t node = kRoot;
    // Every component is a container's, from the last one.
    for (auto component = components.rbegin(); component != components.rend(); ++component) {
        const auto found = children_.find(
            ChildKey{node, std::string(path.substr(component->begin, component->end - component->begin))});
        if (found == children_.end()) return std::nullopt;
        node = found->second;
    }
    if (node == kRoot || PathOf(node) != path) return std::nullopt;
    return node;
}

void BuildActiveDirectoryTree(WebReportsDataContext& context, WebReportsActiveDirectoryTree& root) {
    const property_result_lookup_key key{RetrievedPropertySelector("active directory path"), 0,
                                         ResultLoadFlags::LoadAtOnce | ResultLoadFlags::LoadProperty};
    for (auto result = context.BeginPropertyResults(key); !result.AtEnd(); result.Advance()) {
        const RetrievedPropertyResultPtr& value = result->second;
        if (!value || value->IsFailure() || value->GetValueCount() == 0) continue;
        root.AddDistinguishedName(value->GetValue(0));
    }
    root.SortChildren();
}

namespace {

std::string Quoted(std::string_view text) { return "'" + HTMLWriter::EscapeScriptString(text) + "'"; }

// A container's select, its division and its picture are named by its
// number alone.
std::string SelectID(std::size_t number) { return "ad" + std::to_string(number); }

}  // namespace

std::string ADChangeParentsScript() {
    return "function ADPath( id )\n{\n"
           "  var parts = [];\n"
           "  for ( ; id; id = childNodes[id][0] ) parts.push( adComponents[id] );\n"
           "  return parts.join( ',' );\n}\n"
           "function ADNameSelect( selectObject )\n{\n"
           "  var valueType = selectObject.value.charAt(0);\n"
           "  if ( valueType == '0' ) { selectObject.name = ''; return; }\n"
           "  var path = ADPath( selectObject.id );\n"
           "  for ( var i = 0; i < selectObject.options.length; i++ )\n"
           "    selectObject.options[i].value = selectObject.options[i].value.charAt(0) + path;\n"
           "  selectObject.value = valueType + path;\n"
           "  selectObject.name = 'ADOption';\n}\n"
           "function ADSelectChanged( selectObject )\n{\n"
           "  var valueType = selectObject.value.charAt(0);\n"
           "  ADNameSelect( selectObject );\n"
           "  ADChangeParents( selectObject, valueType );\n"
           "  ADChangeChildren( selectObject, valueType );\n}\n"
           "function ADSetNone( selectObject, valueType )\n{\n"
           "  if ( selectObject && valueType != '0' && selectObject.value.charAt(0) != valueType ) {\n"
           "    selectObject.value = '0' + selectObject.value.substring(1);\n"
           "    selectObject.name = '';\n"
           "  }\n}\n"
           "function ADChangeParents( selectObject, valueType )\n{\n"
           "  var entry = childNodes[selectObject.id];\n"
           "  while ( entry && entry[0] != '' ) {\n"
           "    var parent = document.getElementById( entry[0] );\n"
           "    if ( !parent ) break;\n"
           "    ADSetNone( parent, valueType );\n"
           "    entry = childNodes[parent.id];\n"
           "  }\n}\n"
           "function ADChangeChildren( selectObject, valueType )\n{\n"
           "  var pending = [ selectObject.id ];\n"
           "  while ( pending.length ) {\n"
           "    var entry = childNodes[pending.pop()];\n"
           "    if ( !entry ) continue;\n"
           "    for ( var i = 1; i < entry.length; i++ ) {\n"
           "      ADSetNone( document.getElementById( entry[i] ), valueType );\n"
           "      pending.push( entry[i] );\n"
           "    }\n"
           "  }\n}\n";
}

std::string MakeActiveDirectoryScript(const WebReportsActiveDirectoryTree& tree) {
    std::string script = "var childNodes = new Array();\nvar adComponents = new Array();\n";
    for (std::size_t number = 1; number < tree.Size(); ++number) {
        const WebReportsActiveDirectoryTree::Container& container = tree.At(number);
        const std::string id = Quoted(SelectID(number));
        script += "childNodes[" + id + "] = new Array( " +
                  (container.parent == WebReportsActiveDirectoryTree::kRoot ? std::string("''")
                                                                            : Quoted(SelectID(container.parent)));
        for (const std::size_t child : container.children) script += ", " + Quoted(SelectID(child));
        script += " );\nadComponents[" + id + "] = " + Quoted(container.component + container.tail) + ";\n";
    }
    return script + ADChangeParentsScript();
}

namespace {

// The chosen containers and the ones above them (open), found by their
// paths in time of the paths' lengths.
struct TreeChoices {
    std::unordered_map<std::size_t, std::pair<int, const std::string*>> chosen;  // type, path
    std::vector<bool> open;
};

TreeChoices FindChoices(const WebReportsActiveDirectoryTree& tree, const ADSelections& selections) {
    TreeChoices choices;
    choices.open.assign(tree.Size(), false);
    for (const auto& [path, type] : selections) {
        const std::optional<std::size_t> found = tree.Find(path);
        if (!found) continue;
        choices.chosen[*found] = {type, &path};
        for (std::size_t node = tree.At(*found).parent;
             node != WebReportsActiveDirectoryTree::kRoot && !choices.open[node]; node = tree.At(node).parent)
            choices.open[node] = true;
    }
    return choices;
}

// One container's line: its indentation, label and select; the attributes
// of its children's division, when it has children.
HtmlAttributes WriteContainerLine(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                  const WebReportsUser& user, const WebReportsActiveDirectoryTree& tree,
                                  std::size_t number, const TreeChoices& choices) {
    const WebReportsActiveDirectoryTree::Container& container = tree.At(number);
    // As wide as 6 spaces and 4 more a level, written once: a tab at the
    // line's start, as wide as that many spaces.
    writer.WriteText(Html::Literal("<span style=\"white-space: pre; tab-size: ") +
                     Html::Number(static_cast<long long>(2 + 4 * container.level)) + Html::Literal("\">\t</span>"));
    const Html label = writer.Escaped(ComponentLabel(container.component)) + Html::Literal("&nbsp;&nbsp;");
    const std::string id = SelectID(number);
    HtmlAttributes attributes;
    if (container.children.empty())
        writer.WriteText(label);
    else
        WriteToggleHeader(writer, scripts, user, label, id + "div", id + "divimg", choices.open[number], attributes);
    const auto chosen = choices.chosen.find(number);
    const int type = chosen == choices.chosen.end() ? 0 : chosen->second.first;
    // A chosen select posts its choice with the path; the others post nothing.
    const std::string path = chosen == choices.chosen.end() ? std::string() : *chosen->second.second;
    writer.StartSelect(chosen == choices.chosen.end() ? "" : "ADOption", 1, false, id, "ADSelectChanged( this );", "");
    writer.WriteOption(LocalizeText("None"), "0" + path, type == 0);
    writer.WriteOption(LocalizeText("Include"), "1" + path, type == 1);
    writer.WriteOption(LocalizeText("Exclude"), "2" + path, type == 2);
    writer.EndSelect();
    writer.WriteLineBreak();
    return attributes;
}

}  // namespace

void WriteActiveDirectoryTree(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                              const WebReportsActiveDirectoryTree& tree, const ADSelections& selections) {
    const TreeChoices choices = FindChoices(tree, selections);
    // The walk's own stack: each container on it with its next child.
    std::vector<std::pair<std::size_t, std::size_t>> stack{{WebReportsActiveDirectoryTree::kRoot, 0}};
    while (!stack.empty()) {
        auto& [number, next] = stack.back();
        const std::vector<std::size_t>& children = tree.At(number).children;
        if (next == children.size()) {
            if (number != WebReportsActiveDirectoryTree::kRoot) writer.EndDiv();
            stack.pop_back();
            continue;
        }
        const std::size_t child = children[next++];
        const HtmlAttributes attributes = WriteContainerLine(writer, scripts, user, tree, child, choices);
        if (tree.At(child).children.empty()) continue;
        writer.StartDiv(attributes);
        stack.emplace_back(child, 0);
    }
    if (tree.GetCutNames() != 0)
        writer.WriteEscapedTextLine(LocalizeTextWithTwoArguments(
            "{count} Active Directory paths are deeper than {levels} containers: the tree shows each of them down to "
            "its container at that level.",
            std::to_string(tree.GetCutNames()), std::to_string(WebReportsActiveDirectoryTree::kDeepestContainerLevel)));
}
