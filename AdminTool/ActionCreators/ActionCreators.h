#pragma once
// Propagation tasks that turn an operator's choices into one new action of
// the master action site: the action's fields are written into a site
// object, its document is written and signed, the object is stored in one
// transaction, and the root server is asked to mirror what the script
// downloads. When the propagation that follows fails, the driver's undo
// withdraws the action again.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AdminTool/ActionMIME/ActionScriptParser.h"
#include "AdminTool/Propagation/PropagationDriver.h"
#include "Database/Objects/DatabaseObject.h"
#include "Database/SignedFields/SMIMEFields.h"
#include "Database/Targeting/TargetingFields.h"
#include "Store/ActionPreset/ActionSettings.h"
#include "Store/ActionPreset/ActionSuccessCriteria.h"

// An action script with its MIME type.
struct TypedActionScript {
    std::string mimeType = "application/x-Patchel-Windows-Shell";
    std::string text;
};

class Amiable {};

// Something a targeting can be given to.
class Aimable : public Amiable {
public:
    virtual ~Aimable() = default;
    virtual void SetTargeting(const TargetingFields& targeting) = 0;
};

// A task whose result is the identity of the action it creates.
class ActionCreator : public Aimable, public PropagationTask<unsigned long> {};

// The operator's choices and their settings fields.
class BaseActionCreator : public ActionCreator {
public:
    void SetTargeting(const TargetingFields& targeting) override { targeting_ = targeting; }
    virtual void SetTitle(const std::string& title) { title_ = title; }
    virtual void SetRelevance(const std::string& relevance) { relevance_ = relevance; }
    virtual void SetSettings(const ActionSettings& settings);
    virtual void SetPreActionScript(const TypedActionScript& script) { preActionScript_ = script; }
    virtual void SetPostActionScript(const TypedActionScript& script) { postActionScript_ = script; }
    // Where the action came from: (-1, -1) for no source Patchel; the second
    // identity is the source Patchel's.
    virtual void SetSource(std::int32_t firstID, std::int32_t patchelID, const std::string& siteName,
                           const std::string& patchelName, const std::string& siteURL);
    // The settings fields of the action (the flag is not used). Unknown
    // deadline behaviours and user types raise the settings' exceptions.
    virtual void WriteSettings(DatabaseObject& action, bool flag);
    // The relevance of the property the settings' whose clause names.
    void SetWhosePropertyRelevance(const std::string& relevance) { whosePropertyRelevance_ = relevance; }

    const std::string& GetTitle() const { return title_; }
    const std::string& GetRelevance() const { return relevance_; }
    const ActionSettings& GetSettings() const { return settings_; }
    ActionSettings& MutableSettings() { return settings_; }
    const std::string& GetSourceSiteURL() const { return sourceSiteURL_; }

protected:
    std::string title_;
    ActionSettings settings_;
    TargetingFields targeting_;
    std::int32_t sourceFirstID_ = -1;
    std::int32_t sourcePatchelID_ = -1;
    std::string sourcePatchelName_;
    std::string sourceSiteName_;
    std::string sourceSiteURL_;
    std::string relevance_;
    std::optional<TypedActionScript> preActionScript_;
    std::optional<TypedActionScript> postActionScript_;
    std::string whosePropertyRelevance_;
};

// Builds, signs and stores one action.
class SingleActionCreator : public BaseActionCreator {
public:
    // Every field of the action into the creator's object.
    virtual void Finalize(const ZonedTime& issueTime);
    unsigned long Do(PropagationHelper& context) override;
    // Withdraws the action Do created; nothing when none was.
    void Undo(PropagationHelper& context) override;

    void SetActionScript(const TypedActionScript& script) { script_ = script; }
    void SetParameter(const std::string& name, const std::string& value) { parameters_[name] = value; }
    void SetLockingExempt(bool exempt) { lockingExempt_ = exempt; }
    void SetUrgent(bool urgent) { urgent_ = urgent; }
    void SetSuccessCriteria(const ActionSuccessCriteria& criteria) { successCriteria_ = criteria; }
    void SetParentID(std::int32_t parentID) { parentID_ = parentID; }

    const DatabaseObject& GetActionObject() const { return object_; }

protected:
    DatabaseObject object_;
    SMIMEFields issuing_;
    std::int32_t parentID_ = 0;
    TypedActionScript script_;
    std::map<std::string, std::string> parameters_;
    bool lockingExempt_ = false;
    bool urgent_ = false;
    std::optional<ActionSuccessCriteria> successCriteria_;

private:
    DatabaseObject NewActionRow(std::uint32_t id, const PropagationHelper& context) const;
    void RequestDownloadMirror(PropagationHelper& context);
};

// Marks an action of the action site deleted and tells the download mirror
// to forget it; an action already deleted is left alone.
void WithdrawAction(DatabaseConnection& connection, std::uint32_t actionID);

// Signs a new object's MIME text with the context's credentials and stores
// the signature fields in the object. Actions (flag set) are signed as they
// stand; other objects carry the digest of their text fields.
void SignObjectFields(const std::string& text, SMIMEFields& issuingFields, DatabaseObject& object,
                      PropagationHelper& context, bool isAction);

// Stores a new object of the action site in one transaction: the next free
// identity, a row of the content type and name at the run's time and user,
// the fields given, and the signature over the text `makeText` writes for
// the identity (over the fields' digest). Returns the identity.
std::uint32_t StoreSignedSiteObject(PropagationHelper& context, const DatabaseObject& fields, unsigned contentType,
                                    const std::string& name, SMIMEFields& issuingFields,
                                    const std::function<std::string(std::uint32_t)>& makeText);

// The current user's name, empty without one.
std::string CurrentUserName(const PropagationHelper& context);
