/*
 * Builds wizards from their two sources and defines the order that keys them. Both builders fill a
 * default-constructed Wizard and set Pre60Flag, which tells an index entry, without pages, from a
 * document. The document builder sets its defaults first, then lets the root's children overwrite
 * them in document order. It does not check the structure itself, so the document must have passed
 * the schema before.
 */
#include "Store/Wizard/Wizard.h"

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/Pipeline/UTF8Text.h"
#include "Sharewell/XML/XMLNode.h"

// Site 1 "z" comes before site 3 "A", and an ID without a site after both. Paths that differ just
// in ASCII case are equivalent, so a map holds one wizard for them.
bool operator<(const WizardID& a, const WizardID& b) {
    if (a.site.has_value() != b.site.has_value()) return a.site.has_value();
    if (a.site && *a.site != *b.site) return *a.site < *b.site;
    return CompareIgnoringCase(a.path.str(), b.path.str()) < 0;
}

Wizard Wizard::FromIndexEntry(const WizardID& id, const std::string& name) {
    Wizard wizard;
    wizard.id_ = id;
    wizard.Title = name;
    wizard.DashboardID = name;
    wizard.Menu = "Wi&zards";
    wizard.NavBar = "Wizards";
    wizard.LaunchTypeDocument = false;
    wizard.RequiresAuthoring = true;
    wizard.Pre60Flag = true;
    return wizard;
}

namespace {

// A menu or group text written in parentheses names none.
void DropParenthesizedName(std::string& text) {
    // "(none)" becomes empty, while "()" stays, having just two characters. The size test also
    // keeps front() and back() off an empty string.
    if (text.size() > 2 && text.front() == '(' && text.back() == ')') text.clear();
}

}  // namespace

Wizard Wizard::FromDocument(const WizardID& id, const XMLNode& root) {
    Wizard wizard;
    wizard.id_ = id;
    wizard.Title = id.path.GetLeafName();
    // Copied before the children are read, so a Title element changes the title but not the
    // dashboard ID.
    wizard.DashboardID = wizard.Title;
    wizard.LaunchTypeDocument = false;
    wizard.RequiresAuthoring = true;
    wizard.Pre60Flag = false;

    bool hookSeen = false;
    for (const auto& child : root.GetChildren()) {
        const XMLNode& element = *child;
        // The first hook of either name counts; a later one matches no branch below and is
        // ignored.
        if ((element.NameIs("UIHook") || element.NameIs("UIHooks")) && !hookSeen) {
            hookSeen = true;
            if (const std::string* menu = element.FindAttribute("Menu")) wizard.Menu = FromUTF8Text(*menu);
            if (const std::string* navBar = element.FindAttribute("NavBar")) wizard.NavBar = FromUTF8Text(*navBar);
            if (const std::string* launch = element.FindAttribute("LaunchType"))
                wizard.LaunchTypeDocument = *launch == "Document";
            const std::string* authoring = element.FindAttribute("RequiresAuthoring");
            // A missing attribute means true; "no" gives false, and so does "TRUE".
            wizard.RequiresAuthoring = authoring == nullptr || *authoring == "true" || *authoring == "1";
        } else if (element.NameIs("Charset")) {
            wizard.Charset = FromUTF8Text(element.GetText());
        } else if (element.NameIs("Title")) {
            wizard.Title = FromUTF8Text(element.GetText());
        } else if (element.NameIs("DashboardID")) {
            wizard.DashboardID = FromUTF8Text(element.GetText());
        } else if (element.NameIs("DefaultPage")) {
            wizard.DefaultPage = FromUTF8Text(element.GetText());
        } else if (element.NameIs("Page")) {
            const std::string* name = element.FindAttribute("Name");
            const std::string pageName = name ? FromUTF8Text(*name) : std::string();
            // Pages without a name share the key "", so the last of them remains.
            WizardPage& page = wizard.Pages[pageName];
            page.Name = pageName;
            // A later page of the same name replaces the texts of an earlier one.
            const XMLNode* title = element.FindChild("Title");
            const XMLNode* html = element.FindChild("HTML");
            page.Title = title ? FromUTF8Text(title->GetText()) : std::string();
            page.HTML = html ? FromUTF8Text(html->GetText()) : std::string();
        }
    }
    DropParenthesizedName(wizard.Menu);
    DropParenthesizedName(wizard.NavBar);
    REQUIREMENT(!wizard.GetPre60Flag());
    return wizard;
}
