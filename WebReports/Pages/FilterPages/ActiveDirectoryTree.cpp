#include "WebReports/Pages/FilterPages/ActiveDirectoryTreeInternal.h"

#include <cctype>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/RetrievedPropertySelector.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Web/Html/HTMLWriter.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/ToggleHeadings.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

std::vector<std::size_t> SplitDistinguishedName(std::string_view name) {
    std::vector<std::size_t> positions{0};
    bool quoted = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\') {
            ++i;  // the escaped character
        } else if (name[i] == '"') {
            quoted = !quoted;
        } else if (name[i] == ',' && !quoted) {
            positions.push_back(i);
        }
    }
    const std::size_t lastStart = positions.size() == 1 ? 0 : positions.back() + 1;
    const std::string_view last = name.substr(lastStart);
    if (!EqualsIgnoringCase(ConstData(last), ConstData(std::string_view("DC=COM")))) positions.push_back(name.size());
    return positions;
}

std::shared_ptr<WebReportsActiveDirectoryTree> WebReportsActiveDirectoryTree::GetOrAddChild(
    const std::string& component, const std::string& path) {
    auto [entry, inserted] = children_.try_emplace(component);
    if (inserted) entry->second = std::make_shared<WebReportsActiveDirectoryTree>(path);
    return entry->second;
}

void WebReportsActiveDirectoryTree::AddDistinguishedName(const std::string& name) {
    const std::vector<std::size_t> positions = SplitDistinguishedName(name);
    const std::size_t n = positions.size();
    if (n < 3) return;
    WebReportsActiveDirectoryTree* node = this;
    // Component i counted from the last: from positions[n-2-i] to positions[n-1-i].
    for (std::size_t i = 0; i + 3 <= n; ++i) {
        const std::size_t startPosition = positions[n - 2 - i];
        const std::size_t start = startPosition == 0 ? 0 : startPosition + 1;
        const std::size_t end = positions[n - 1 - i];
        const std::string component = name.substr(start, end - start);
        const std::string path = name.substr(start);
        node = node->GetOrAddChild(component, path).get();
    }
}

void BuildActiveDirectoryTree(WebReportsDataContext& context, WebReportsActiveDirectoryTree& root) {
    const property_result_lookup_key key{RetrievedPropertySelector("active directory path"), 0,
                                         ResultLoadFlags::LoadAtOnce | ResultLoadFlags::LoadProperty};
    for (auto result = context.BeginPropertyResults(key); !result.AtEnd(); result.Advance()) {
        const RetrievedPropertyResultPtr& value = result->second;
        if (!value || value->IsFailure() || value->GetValueCount() == 0) continue;
        root.AddDistinguishedName(value->GetValue(0));
    }
}

namespace {

std::string Quoted(std::string_view path) { return "'" + HTMLWriter::EscapeScriptString(path) + "'"; }

void WriteChildNodes(const WebReportsActiveDirectoryTree& node, const std::string& parentPath, std::string& script) {
    if (!node.GetName().empty()) {
        script += "childNodes[" + Quoted(node.GetName()) + "] = new Array( " + Quoted(parentPath);
        for (const auto& [component, child] : node.GetChildren()) script += ", " + Quoted(child->GetName());
        script += " );\n";
    }
    for (const auto& [component, child] : node.GetChildren()) WriteChildNodes(*child, node.GetName(), script);
}

std::string LowerText(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string ADChangeParentsScript() {
    return "function ADSelectChanged( selectObject )\n{\n"
           "  var valueType = selectObject.value.charAt(0);\n"
           "  ADChangeParents( selectObject, valueType );\n"
           "  ADChangeChildren( selectObject, valueType );\n}\n"
           "function ADSetNone( selectObject, valueType )\n{\n"
           "  if ( selectObject && valueType != '0' && selectObject.value.charAt(0) != valueType )\n"
           "    selectObject.value = '0' + selectObject.value.substring(1);\n}\n"
           "function ADChangeParents( selectObject, valueType )\n{\n"
           "  var entry = childNodes[selectObject.id];\n"
           "  while ( entry && entry[0] != '' ) {\n"
           "    var parent = document.getElementById( entry[0] );\n"
           "    if ( !parent ) break;\n"
           "    ADSetNone( parent, valueType );\n"
           "    entry = childNodes[parent.id];\n"
           "  }\n}\n"
           "function ADChangeChildren( selectObject, valueType )\n{\n"
           "  var entry = childNodes[selectObject.id];\n"
           "  if ( !entry ) return;\n"
           "  for ( var i = 1; i < entry.length; i++ ) {\n"
           "    var child = document.getElementById( entry[i] );\n"
           "    if ( !child ) continue;\n"
           "    ADSetNone( child, valueType );\n"
           "    ADChangeChildren( child, valueType );\n"
           "  }\n}\n";
}

std::string MakeActiveDirectoryScript(const WebReportsActiveDirectoryTree& root) {
    std::string script = "var childNodes = new Array();\n";
    WriteChildNodes(root, std::string(), script);
    return script + ADChangeParentsScript();
}

void PrintActiveDirectoryLevel(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                               const WebReportsActiveDirectoryTree& node, const Html& indentation,
                               const ADSelections& selections, std::set<std::string>& usedIdentifiers) {
    for (const auto& [component, child] : node.GetChildren()) {
        const std::string& path = child->GetName();
        const auto chosen = selections.find(path);
        const int type = chosen == selections.end() ? 0 : chosen->second;
        bool open = false;
        for (const auto& [other, otherType] : selections)
            if (other != path && other.find(path) != std::string::npos) open = true;
        writer.WriteText(indentation);
        const Html label =
            writer.Escaped(component.size() > 3 ? component.substr(3) : std::string()) + Html::Literal("&nbsp;&nbsp;");
        std::string section = LowerText(path) + "div";
        if (usedIdentifiers.count(section) != 0) {
            for (int suffix = 0;; ++suffix) {
                const std::string candidate = section + std::to_string(suffix);
                if (usedIdentifiers.count(candidate) == 0) {
                    section = candidate;
                    break;
                }
            }
        }
        usedIdentifiers.insert(section);
        HtmlAttributes attributes;
        if (child->GetChildren().empty())
            writer.WriteText(label);
        else
            WriteToggleHeader(writer, scripts, user, label, section, section + "img", open, attributes);
        writer.StartSelect("ADOption", 1, false, path, "ADSelectChanged( this );", "");
        writer.WriteOption(LocalizeText("None"), "0" + path, type == 0);
        writer.WriteOption(LocalizeText("Include"), "1" + path, type == 1);
        writer.WriteOption(LocalizeText("Exclude"), "2" + path, type == 2);
        writer.EndSelect();
        writer.WriteLineBreak();
        if (!child->GetChildren().empty()) {
            writer.StartDiv(attributes);
            PrintActiveDirectoryLevel(writer, scripts, user, *child,
                                      indentation + Html::Literal("&nbsp;&nbsp;&nbsp;&nbsp;"), selections,
                                      usedIdentifiers);
            writer.EndDiv();
        }
    }
}
