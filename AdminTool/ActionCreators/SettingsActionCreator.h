#pragma once
// Two more tasks that create objects of the master action site: a retrieved
// property (a named relevance every agent evaluates and reports), and an
// action whose script changes agent settings, with which the tool assigns
// and revokes an operator's management rights.

#include <map>
#include <string>
#include <vector>

#include "AdminTool/ActionCreators/ActionCreators.h"
#include "AdminTool/AnalysisWriters/AnalysisWriters.h"
#include "AdminTool/Utilities/ClientSettingIdentifier.h"

class RetrievedPropertyCreator : public PropagationTask<unsigned long> {
public:
    explicit RetrievedPropertyCreator(const RetrievedPropertyContent& property) : property_(property) {}
    // Creates the signed property object; returns its identity.
    unsigned long Do(PropagationHelper& context) override;

private:
    RetrievedPropertyContent property_;
};

class SettingsActionCreator : public SingleActionCreator {
public:
    // A lock action titled "Settings Action" issued at the time, with no
    // message, time constraint, whose clause, distribution or post-action.
    explicit SettingsActionCreator(const ZonedTime& issueTime);

    // The first title stands; any later one makes "Change Multiple Settings".
    void SetTitle(const std::string& title) override;
    // One "setting" line for the value (a whole {substitution} is evaluated
    // on the agent; anything else is a literal value), and its clause of the
    // action's relevance: not yet set to this value as of the issue time.
    void AddSetting(const ClientSettingIdentifier& setting, const std::string& value);

    void Finalize(const ZonedTime& issueTime) override;
    unsigned long Do(PropagationHelper& context) override;
    void Undo(PropagationHelper& context) override;

    // The title without the first-title rule.
    void SetTitleDirectly(const std::string& title) { BaseActionCreator::SetTitle(title); }
    void AddScriptLine(const std::string& line) { lines_.push_back(line); }
    void SetManagementRightsData(const std::string& operatorName, const std::map<std::string, std::string>& paths);
    // The issue time as the script's "on" dates write it.
    std::string GetIssueDate() const;

private:
    std::vector<std::string> lines_;
    std::string accumulatedRelevance_;
    bool managementRights_ = false;
    std::map<std::string, std::string> managementPaths_;
    std::string operatorName_;
    ZonedTime issueTime_;
    std::vector<std::string> reportedSettings_;
    bool computerGroupAction_ = false;
    bool computerGroupMembership_ = false;
    bool titleSet_ = false;
};

// Configures the creator to assign and revoke the operator's management
// rights over the computers each path's relevance selects.
void SetManagementRights(SettingsActionCreator& creator, const std::string& operatorName,
                         const std::map<std::string, std::string>& paths);
