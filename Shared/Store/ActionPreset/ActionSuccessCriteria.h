#pragma once
// Which test decides that an action succeeded on an agent: the action's own
// relevance, the script running to completion, or a custom relevance.

#include "Sharewell/Threads/Signal.h"

#include <cstdint>
#include <string>
#include <utility>

#include "Sharewell/Base/ConstData.h"

class XMLNode;
class XMLWriter;

enum class SuccessCriteriaOption : std::int32_t { OriginalRelevance = 0, RunToCompletion = 1, CustomRelevance = 2 };

class ActionSuccessCriteria {
public:
    using ChangeSignal = Signal<void()>;

    ActionSuccessCriteria() = default;
    // A copy has its own signal without connections.
    ActionSuccessCriteria(const ActionSuccessCriteria& other);
    // Copies the three values; the signal stays.
    ActionSuccessCriteria& operator=(const ActionSuccessCriteria& other);

    ChangeSignal& GetChangeSignal() { return changed_; }

    SuccessCriteriaOption GetOption() const { return option_; }
    const std::string& GetCustomRelevance() const { return customRelevance_; }
    bool IsLocked() const { return locked_; }

    // Store a different value and fire the change signal.
    void SetOption(SuccessCriteriaOption option);
    void SetCustomRelevance(const std::string& relevance);
    void SetLocked(bool locked);

    std::uint32_t EstimateHeapUsage() const { return static_cast<std::uint32_t>(customRelevance_.size()); }

    bool operator==(const ActionSuccessCriteria& other) const {
        return option_ == other.option_ && customRelevance_ == other.customRelevance_ && locked_ == other.locked_;
    }

private:
    SuccessCriteriaOption option_ = SuccessCriteriaOption::RunToCompletion;
    std::string customRelevance_;
    bool locked_ = false;
    ChangeSignal changed_;
};

// The criteria element: attribute "Option"; for CustomRelevance the relevance
// as its text (UTF-8, CDATA when it holds "<", "&" or ">" and no "]]>");
// followed, when locked, by the sibling "SuccessCriteriaLocked" with "true".
void WriteSuccessCriteriaXML(XMLWriter& writer, ConstData elementName, const ActionSuccessCriteria& criteria);

// For each child of `parent` named `elementName`: its "Option" (when present)
// becomes the option; with CustomRelevance its text, line breaks flattened to
// blanks, becomes the relevance. Then the lock from "SuccessCriteriaLocked"
// children of `parent` (absent leaves it).
void ReadSuccessCriteriaXML(const XMLNode& parent, ConstData elementName, ActionSuccessCriteria& criteria);
// The two halves: one criteria element, and the lock from the element's
// "SuccessCriteriaLocked" siblings (children of `parent`).
void ReadSuccessCriteriaElement(const XMLNode& element, ActionSuccessCriteria& criteria);
void ReadSuccessCriteriaLock(const XMLNode& parent, ActionSuccessCriteria& criteria);

// A success-criteria document (document element "ActionSuccessCriteria");
// ExceptionPL "Error parsing action success criteria." for another document
// element, the XML parser's exception for text that is not XML.
ActionSuccessCriteria ParseActionSuccessCriteria(ConstData text);
// The same with the document element's "ContentID" (empty when absent).
std::pair<std::string, ActionSuccessCriteria> ParseSuccessCriteriaWithContentID(ConstData text);
