#include "Store/ActionPreset/ActionSuccessCriteria.h"

#include <memory>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/TextUtilities.h"
#include "Sharewell/Pipeline/UTF8Text.h"
#include "Sharewell/XML/XMLNode.h"
#include "Sharewell/XML/XMLTreeParser.h"
#include "Sharewell/XML/XMLWriter.h"
#include "Store/ActionPreset/ActionSuccessCriteriaInternal.h"
#include "Store/ActionPreset/XMLElementValues.h"

const char* SuccessCriteriaOptionToText(SuccessCriteriaOption option) {
    switch (option) {
        case SuccessCriteriaOption::CustomRelevance: return "CustomRelevance";
        case SuccessCriteriaOption::RunToCompletion: return "RunToCompletion";
        default: return "OriginalRelevance";
    }
}

SuccessCriteriaOption SuccessCriteriaOptionFromText(ConstData text) {
    if (text.view() == "CustomRelevance") return SuccessCriteriaOption::CustomRelevance;
    if (text.view() == "RunToCompletion") return SuccessCriteriaOption::RunToCompletion;
    return SuccessCriteriaOption::OriginalRelevance;
}

ActionSuccessCriteria::ActionSuccessCriteria(const ActionSuccessCriteria& other)
    : option_(other.option_), customRelevance_(other.customRelevance_), locked_(other.locked_) {}

ActionSuccessCriteria& ActionSuccessCriteria::operator=(const ActionSuccessCriteria& other) {
    option_ = other.option_;
    customRelevance_ = other.customRelevance_;
    locked_ = other.locked_;
    return *this;
}

void ActionSuccessCriteria::SetOption(SuccessCriteriaOption option) {
    if (option_ == option) return;
    option_ = option;
    changed_();
}

void ActionSuccessCriteria::SetCustomRelevance(const std::string& relevance) {
    if (customRelevance_ == relevance) return;
    customRelevance_ = relevance;
    changed_();
}

void ActionSuccessCriteria::SetLocked(bool locked) {
    if (locked_ == locked) return;
    locked_ = locked;
    changed_();
}

void WriteSuccessCriteriaXML(XMLWriter& writer, ConstData elementName, const ActionSuccessCriteria& criteria) {
    writer.StartElement(elementName);
    writer.WriteAttributeText("Option", SuccessCriteriaOptionToText(criteria.GetOption()));
    if (criteria.GetOption() == SuccessCriteriaOption::CustomRelevance)
        writer.WriteTextAuto(ToUTF8Text(criteria.GetCustomRelevance()));
    writer.EndElement();
    if (criteria.IsLocked()) {
        writer.StartElement("SuccessCriteriaLocked");
        writer.WriteText("true");
        writer.EndElement();
    }
}

void ReadSuccessCriteriaElement(const XMLNode& element, ActionSuccessCriteria& criteria) {
    if (const std::string* option = element.FindAttribute("Option"))
        criteria.SetOption(SuccessCriteriaOptionFromText(*option));
    if (criteria.GetOption() == SuccessCriteriaOption::CustomRelevance)
        criteria.SetCustomRelevance(FlattenLineBreaks(FromUTF8Text(element.GetText())).str());
}

void ReadSuccessCriteriaLock(const XMLNode& parent, ActionSuccessCriteria& criteria) {
    bool locked = criteria.IsLocked();
    ReadXMLChildValues(parent, "SuccessCriteriaLocked", locked);
    criteria.SetLocked(locked);
}

void ReadSuccessCriteriaXML(const XMLNode& parent, ConstData elementName, ActionSuccessCriteria& criteria) {
    for (const XMLNode* element : parent.FindChildren(elementName)) ReadSuccessCriteriaElement(*element, criteria);
    ReadSuccessCriteriaLock(parent, criteria);
}

std::pair<std::string, ActionSuccessCriteria> ParseSuccessCriteriaWithContentID(ConstData text) {
    std::unique_ptr<XMLNode> root = ParseXMLTree(text);
    if (!root->NameIs("ActionSuccessCriteria")) throw ExceptionPL("Error parsing action success criteria.");
    std::pair<std::string, ActionSuccessCriteria> result;
    if (const std::string* contentID = root->FindAttribute("ContentID")) result.first = FromUTF8Text(*contentID);
    ReadSuccessCriteriaXML(*root, "SuccessCriteria", result.second);
    return result;
}

ActionSuccessCriteria ParseActionSuccessCriteria(ConstData text) {
    return ParseSuccessCriteriaWithContentID(text).second;
}
