#pragma once
// The components of a baseline: each names a Patchel or task of some site,
// carries its relevance and may carry the action the baseline runs for it.
// They reach the server as the XML of a baseline's "componentsxml" field.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/Exceptions.h"
#include "Store/ActionPreset/ActionSuccessCriteria.h"
#include "Store/ActionPreset/XMLElementValues.h"

class InvalidBaselineComponentCollectionXML : public ExceptionPL {
public:
    InvalidBaselineComponentCollectionXML() : ExceptionPL("Failed to parse BaselineComponentCollection XML.") {}
};

struct BaselineComponentAction {
    std::string ActionName;
    MIMETypedText ActionScript;  // both empty when the component has no script element
    std::optional<ActionSuccessCriteria> SuccessCriteria;
};

// The site lookups a component needs to name its source Patchel.
struct BaselineSiteLookup {
    std::function<bool(ConstData url)> hasSiteWithURL;
    std::function<SiteID(ConstData url)> getSiteIDWithURL;
};

class BaselineComponent {
public:
    BaselineComponent() = default;
    BaselineComponent(const BaselineComponent& other);
    BaselineComponent& operator=(const BaselineComponent& other);
    BaselineComponent(BaselineComponent&&) = default;
    BaselineComponent& operator=(BaselineComponent&&) = default;

    const BaselineComponentAction* GetAction() const { return action_.get(); }
    const std::string& GetName() const { return name_; }
    const std::string& GetRelevance() const { return relevance_; }
    const std::optional<std::string>& GetSourceSiteURL() const { return sourceSiteURL_; }
    const std::optional<std::int32_t>& GetSourceID() const { return sourceID_; }
    std::int32_t GetIndex() const { return index_; }
    bool IsIncludedInRelevance() const { return includeInRelevance_; }

    // A source URL and ID are present and the site store knows the URL.
    bool HasSourcePatchel(const BaselineSiteLookup& sites) const;
    // The source Patchel's ID, or (-1, -1).
    VNTPatchelID GetSourcePatchelID(const BaselineSiteLookup& sites) const;

    std::uint32_t EstimateHeapSize() const;

private:
    friend std::vector<class BaselineComponentGroup> ParseBaselineComponentCollection(ConstData xml);

    std::unique_ptr<BaselineComponentAction> action_;
    std::string name_;
    std::string relevance_;
    std::optional<std::string> sourceSiteURL_;
    std::optional<std::int32_t> sourceID_;
    std::int32_t index_ = 0;
    bool includeInRelevance_ = true;
};

class BaselineComponentGroup {
public:
    const std::string& GetName() const { return name_; }
    const std::vector<BaselineComponent>& GetComponents() const { return components_; }
    std::uint32_t EstimateHeapSize() const;

private:
    friend std::vector<BaselineComponentGroup> ParseBaselineComponentCollection(ConstData xml);

    std::string name_;
    std::vector<BaselineComponent> components_;
};

using BaselineComponentCollection = std::vector<BaselineComponentGroup>;

// The groups of a "BaselineComponentCollection" document, components
// numbered from 0 over all groups. Failures (no partial result):
// InvalidBaselineComponentCollectionXML for another root element, the XML
// parser's exception, NoSuchAttribute for a component without "Name" or
// "IncludeInRelevance", boost::bad_lexical_cast for a bad "SourceID", the
// success-criteria reader's exceptions.
BaselineComponentCollection ParseBaselineComponentCollection(ConstData xml);
std::uint32_t EstimateHeapSize(const BaselineComponentCollection& collection);
