#include "Store/Patchel/BaselineComponents.h"

#include <boost/lexical_cast.hpp>

#include "Sharewell/Pipeline/UTF8Text.h"
#include "Sharewell/XML/XMLNode.h"
#include "Sharewell/XML/XMLTreeParser.h"

namespace {

constexpr std::uint32_t kActionCost = 64;
constexpr std::uint32_t kCriteriaCost = 48;
constexpr std::uint32_t kURLCost = 32;
constexpr std::uint32_t kComponentCost = 112;

}  // namespace

BaselineComponent::BaselineComponent(const BaselineComponent& other)
    : action_(other.action_ ? std::make_unique<BaselineComponentAction>(*other.action_) : nullptr),
      name_(other.name_),
      relevance_(other.relevance_),
      sourceSiteURL_(other.sourceSiteURL_),
      sourceID_(other.sourceID_),
      index_(other.index_),
      includeInRelevance_(other.includeInRelevance_) {}

BaselineComponent& BaselineComponent::operator=(const BaselineComponent& other) {
    if (this != &other) *this = BaselineComponent(other);
    return *this;
}

bool BaselineComponent::HasSourcePatchel(const BaselineSiteLookup& sites) const {
    return sourceSiteURL_ && sourceID_ && sites.hasSiteWithURL && sites.hasSiteWithURL(*sourceSiteURL_);
}

VNTPatchelID BaselineComponent::GetSourcePatchelID(const BaselineSiteLookup& sites) const {
    if (!HasSourcePatchel(sites)) return VNTPatchelID{-1, -1};
    return VNTPatchelID{sites.getSiteIDWithURL(*sourceSiteURL_), *sourceID_};
}

std::uint32_t BaselineComponent::EstimateHeapSize() const {
    std::size_t bytes = name_.size() + relevance_.size();
    if (action_) {
        bytes += kActionCost + action_->ActionName.size() + action_->ActionScript.mimeType.size() +
                 action_->ActionScript.text.size();
        if (action_->SuccessCriteria) bytes += kCriteriaCost + action_->SuccessCriteria->EstimateHeapUsage();
    }
    if (sourceSiteURL_) bytes += kURLCost + sourceSiteURL_->size();
    return static_cast<std::uint32_t>(bytes);
}

std::uint32_t BaselineComponentGroup::EstimateHeapSize() const {
    // A fixed cost per component held, not per place the vector reserved:
    // the room it grew to while the group was read is not copied, and a copy
    // of the record must report what the record reports.
    std::size_t bytes = name_.size() + components_.size() * kComponentCost;
    for (const BaselineComponent& component : components_) bytes += component.EstimateHeapSize();
    return static_cast<std::uint32_t>(bytes);
}

std::uint32_t EstimateHeapSize(const BaselineComponentCollection& collection) {
    std::uint32_t bytes = 0;
    for (const BaselineComponentGroup& group : collection) bytes += group.EstimateHeapSize();
    return bytes;
}

BaselineComponentCollection ParseBaselineComponentCollection(ConstData xml) {
    std::unique_ptr<XMLNode> root = ParseXMLTree(xml);
    if (!root->NameIs("BaselineComponentCollection")) throw InvalidBaselineComponentCollectionXML();
    BaselineComponentCollection groups;
    const std::vector<const XMLNode*> groupElements = root->FindChildren("BaselineComponentGroup");
    groups.reserve(groupElements.size());
    std::int32_t index = 0;
    for (const XMLNode* groupElement : groupElements) {
        BaselineComponentGroup group;
        if (const std::string* name = groupElement->FindAttribute("Name")) group.name_ = FromUTF8Text(*name);
        for (const XMLNode* element : groupElement->FindChildren("BaselineComponent")) {
            BaselineComponent component;
            const std::string* sourceID = element->FindAttribute("SourceID");
            const std::string* sourceURL = element->FindAttribute("SourceSiteURL");
            if (sourceID && sourceURL) {
                component.sourceSiteURL_ = FromUTF8Text(*sourceURL);
                component.sourceID_ = boost::lexical_cast<std::int32_t>(*sourceID);
            }
            ReadXMLChildValues(*element, "Relevance", component.relevance_);
            if (const std::string* actionName = element->FindAttribute("ActionName")) {
                auto action = std::make_unique<BaselineComponentAction>();
                action->ActionName = FromUTF8Text(*actionName);
                ReadXMLChildValues(*element, "ActionScript", action->ActionScript);
                ReadXMLChildValues(*element, "SuccessCriteria", action->SuccessCriteria);
                component.action_ = std::move(action);
            }
            component.name_ = FromUTF8Text(element->GetAttribute("Name"));
            component.includeInRelevance_ = element->GetAttribute("IncludeInRelevance") == "true";
            component.index_ = index++;
            group.components_.push_back(std::move(component));
        }
        groups.push_back(std::move(group));
    }
    return groups;
}
