#include "AdminTool/ActionContent/ActionContentWriters.h"

#include "Sharewell/Base/CharacterSet.h"
#include "Sharewell/Base/TextURL.h"
#include "Sharewell/Base/TextUtilities.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/XML/XMLWriter.h"
#include "Store/Action/Action.h"

namespace {

template <class Write>
std::string MakeDocument(const char* root, Write&& write) {
    std::string text;
    text.reserve(256);
    StringReceiver receiver(text);
    XMLWriter writer(receiver, 2);
    writer.WriteDeclaration(true);
    writer.StartElement(ConstData(root));
    write(writer);
    writer.EndElement();
    writer.Finish();
    return text;
}

// The unreserved URL characters stay; every other byte is escaped.
std::string EncodeGroupText(const std::string& text) {
    CharacterSet keep("-_.!~*'()");
    keep.AddRange('A', 'Z').AddRange('a', 'z').AddRange('0', '9');
    return URLEncodeToString(ConstData(text), keep);
}

std::string Escaped(ConstData text) { return EscapeHTML(text).str(); }

}  // namespace

std::string MakeActionSuccessCriteriaDocument(const ActionSuccessCriteria& criteria) {
    return MakeDocument("ActionSuccessCriteria",
                        [&](XMLWriter& writer) { WriteSuccessCriteriaXML(writer, "SuccessCriteria", criteria); });
}

std::string MakeUIGroupConstraintsDocument(const UIGroupConstraintList& constraints) {
    return MakeDocument("UIGroupConstraintsDocument",
                        [&](XMLWriter& writer) { WriteUIGroupConstraints(writer, "UIGroupConstraints", constraints); });
}

std::string FormatUIGroupConstraints(const UIGroupConstraintList& constraints) {
    std::string text;
    bool first = true;
    for (const UIGroupConstraint& constraint : constraints) {
        if (!first) text += ",";
        first = false;
        switch (constraint.kind) {
            case UIGroupConstraint::Win9xGroup: text += "S:Win9x"; break;
            case UIGroupConstraint::WinNTGroup: text += "S:WinNT"; break;
            case UIGroupConstraint::LocalGroup: text += "L:" + EncodeGroupText(constraint.Name); break;
            case UIGroupConstraint::DomainGroup:
                text += "L:" + EncodeGroupText(constraint.Name) + "," + EncodeGroupText(constraint.Sid);
                break;
            default: REQUIREMENT(false); break;
        }
    }
    return text;
}

std::string MakeOfferActionLink(bool takeOfferLink) {
    const std::string open =
        takeOfferLink ? "<a href=\"cid:takeOffer\">" : "<span style=\"color: #5386b3; text-decoration: underline\">";
    const std::string close = takeOfferLink ? "</a>" : "</span>";
    return "Click " + open + "here" + close + " to accept this offer.";
}

std::string MakeOfferDescriptionHTML(ConstData title, ConstData category, ConstData messageHTML,
                                     const std::optional<FileLocation>& styleSheetFolder, int mode) {
    std::string styleSheet = "offer.css";
    if (mode != OfferPageAgent && styleSheetFolder) {
        styleSheet = FileLocation::FileLocationJoin(*styleSheetFolder, "offer.css").GetSystemPath();
    }
    const bool editing = mode == OfferPageEditing;
    return "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"" + styleSheet +
           "\"></head>\t<body contentEditable=\"false\">\t\t<div class=\"header\">\t\t\t<div "
           "class=\"headerTitle\">" +
           Escaped(title) + "</div>\t\t\t<div class=\"headerCategory\">" + Escaped(category) +
           "</div>\t\t</div>\t\t<div class=\"section\">\t\t\t<div class=\"sectionHeader\">Description</div>\t\t\t<div "
           "class=\"subsection\">" +
           (editing ? "<div id=\"OfferDescriptionHTML\" class=\"editableSubsection\" contentEditable=\"true\">" : "") +
           messageHTML.ToString() + (editing ? "</div>" : "") +
           "</div>\t\t</div>\t\t<div class=\"section\">\t\t\t<div class=\"subsection\">\t\t\t\t<div "
           "class=\"actionbullet\"></div>\t\t\t\t<div class=\"actionlink\">\t\t\t\t\t" +
           MakeOfferActionLink(mode == OfferPageAgent) + "\t\t\t\t</div>\t\t\t</div>\t\t</div>\t</body></html>";
}

std::string IntervalChoiceText(IntervalChoice code) {
    return code < kIntervalChoiceCount ? std::string(IntervalChoiceName(code)) : std::string();
}

std::uint32_t GetPatchelContextID(const Action& action) {
    return action.HasSourcePatchelID() ? action.GetSourcePatchelID() : action.GetID();
}

ConstData ShellMIMEType() { return ConstData("application/x-Patchel-Windows-Shell"); }
