#include "WebReports/Web/Inspection/PatchelDescriptionHTMLInternal.h"

#include "Store/Patchel/PatchelIncludeFiles.h"

#include <boost/regex.hpp>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Format/FormatString.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Pipeline/UTF8Text.h"

namespace {

constexpr const char* kBodyTemplate =
    "<body contentEditable=\"false\">\t<div class=\"header\">\t\t<div style=\"clear: none\">\t\t\t<h1 "
    "style=\"margin-bottom: .5em\"><span id=\"VNTPatchelNameSpan\">{name}</span></h1>\t\t\t<span "
    "style=\"margin-top: .5em\">{sitename}</span>\t\t</div>\t</div>\t<div class=\"section\">\t\t<h2 "
    "class=\"sectionHeader\">{description}</h2>\t\t<div class=\"subsection\">{messagesection}</div>\t</div>\t"
    "{actionsection}\t<div class=\"PatchelFooter\">{footerhtml}</div></body>";
constexpr const char* kActionTemplate =
    "<div class=\"subsection\">\t<div class=\"actionbullet\"></div>\t<div class=\"actionlink\">\t\t"
    "{prelinkhtml}<a href=\"{linkhref}\">{linkhtml}</a>{postlinkhtml}\t</div></div>";

bool ContainsIgnoringCase(const std::string& text, const std::string& lowerNeedle) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower.find(lowerNeedle) != std::string::npos;
}

// Whether the message links to the target itself (an anchor's href, quoted
// or not, in any case): the author wrote the action's sentence there.
bool MessageLinksTo(const std::string& lowerMessage, const std::string& target) {
    if (target.empty() || lowerMessage.empty()) return false;
    std::string lowerTarget = target;
    for (char& c : lowerTarget) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lowerMessage.find("href=\"" + lowerTarget + "\"") != std::string::npos) return true;
    for (std::size_t at = lowerMessage.find("href=" + lowerTarget); at != std::string::npos;
         at = lowerMessage.find("href=" + lowerTarget, at + 1)) {
        const std::size_t end = at + 5 + lowerTarget.size();
        if (end == lowerMessage.size() || lowerMessage[end] == '>' || lowerMessage[end] == ' ') return true;
    }
    return false;
}

}  // namespace

std::string EscapeDescriptionHTML(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string PatchelSiteDisplayName(const VNTPatchel& patchel) {
    if (patchel.GetSiteBaseName()) return *patchel.GetSiteBaseName();
    if (!patchel.IsActionSite()) return std::string();
    const SMIMEFields& issuing = patchel.GetSMIMEFields();
    if (issuing.IsCustomSite()) return issuing.GetCustomSiteName().GetDisplayName();
    if (issuing.IsOperatorSite()) {
        if (issuing.GetIssuer().empty()) return LocalizeText("Unknown Operator Site");
        return LocalizeTextWithArgument("{name}'s Operator Site", issuing.GetIssuer());
    }
    return LocalizeText("Master Operator Site");
}

std::string BuildActionsSection(PatchelKind kind, const std::vector<PatchelAction>& all, const std::string& message) {
    // An action whose link the message carries already is shown there, once.
    std::string lowerMessage = message;
    for (char& c : lowerMessage) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    std::vector<PatchelAction> actions;
    for (const PatchelAction& action : all)
        if (!MessageLinksTo(lowerMessage, action.GetLinkTarget())) actions.push_back(action);
    if (actions.size() < all.size() && actions.empty() && kind != PatchelKind::Analysis) return std::string();
    if (actions.empty() && kind != PatchelKind::Baseline && kind != PatchelKind::Analysis) return std::string();
    std::string section = "<div class=\"section\">";
    if (kind != PatchelKind::Analysis) section += "<h2 class=\"sectionHeader\">Actions</h2>";
    std::vector<PatchelAction> shown;
    if (kind == PatchelKind::Baseline && actions.empty()) {
        PatchelAction own;
        own.ContentID = "BaselineActionLinkContentID";
        own.Description = LinkText{"Click&nbsp;", "here", "&nbsp;to deploy this action group."};
        shown.push_back(std::move(own));
    }
    for (const PatchelAction& action : actions) {
        if (ContainsIgnoringCase(action.Script, "patchel delete")) continue;
        FormatString format(kActionTemplate);
        format.BindArgument(ToUTF8Text(ConstData(action.Description.beforeLink)));
        format.BindArgument(ToUTF8Text(ConstData(action.GetLinkTarget())));
        format.BindArgument(ToUTF8Text(ConstData(action.Description.linkText)));
        format.BindArgument(ToUTF8Text(ConstData(action.Description.afterLink)));
        section += format.Expand();
    }
    for (const PatchelAction& action : shown) {
        FormatString format(kActionTemplate);
        format.BindArgument(action.Description.beforeLink);
        format.BindArgument(action.GetLinkTarget());
        format.BindArgument(action.Description.linkText);
        format.BindArgument(action.Description.afterLink);
        section += format.Expand();
    }
    return section + "</div>";
}

std::string MakePatchelDescriptionHTML(const VNTPatchel& patchel, const FileLocation& siteFolder) {
    if (patchel.HasMessageField()) {
        FormatString format(kBodyTemplate);
        format.BindArgument(ToUTF8Text(ConstData(EscapeDescriptionHTML(patchel.GetName()))));
        format.BindArgument(ToUTF8Text(ConstData(EscapeDescriptionHTML(PatchelSiteDisplayName(patchel)))));
        format.BindArgument(FormatString("Description").Expand());
        const std::string message = patchel.GetMessage().GetText();
        format.BindArgument(message);
        format.BindArgument(BuildActionsSection(patchel.GetKind(), patchel.GetActions(), message));
        format.BindArgument(ToUTF8Text(ConstData(patchel.GetFooterHTML())));
        return ConvertUTF8ToPageText(format.Expand());
    }
    try {
        return ExpandIncludeFiles(patchel.GetBody(), siteFolder);
    } catch (...) {
        return patchel.GetBody();
    }
}
