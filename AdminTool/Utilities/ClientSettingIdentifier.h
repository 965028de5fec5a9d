#pragma once
// Agent settings named by the actions the tool writes: a setting's name with
// the scope it lives in, and the two text forms of setting names the action
// builders use.

#include <memory>
#include <string>

class ClientSettingIdentifier {
public:
    // Where a setting lives: a name for the scope, and the relevance object
    // that holds the setting.
    class IdentifierScope {
    public:
        virtual ~IdentifierScope() = default;
        virtual std::string GetScopeName() const = 0;
        virtual std::string GetRelevanceObjectName() const = 0;
    };

    // A setting of the agent itself.
    explicit ClientSettingIdentifier(std::string name);

    const std::string& GetName() const { return name_; }
    const IdentifierScope& GetScope() const { return *scope_; }

private:
    std::string name_;
    std::unique_ptr<IdentifierScope> scope_;
};

// The agent's own settings: scope "Local", relevance object "client".
class ClientScope : public ClientSettingIdentifier::IdentifierScope {
public:
    std::string GetScopeName() const override { return "Local"; }
    std::string GetRelevanceObjectName() const override { return "client"; }
};

std::unique_ptr<ClientSettingIdentifier::IdentifierScope> MakeClientScope();

// "__" followed by the name: the names of settings the system reserves.
std::string ReservedSettingName(const std::string& name);

// The reserved settings of relay selection.
const std::string& RelaySelectAutomaticSettingName();
const std::string& RelayServer1SettingName();
const std::string& RelayServer2SettingName();

// The name as action scripts carry it: letters, digits, "_", " " and "-"
// as they are, every other byte "%" and two hexadecimal digits.
std::string EncodeSettingName(const std::string& name);
