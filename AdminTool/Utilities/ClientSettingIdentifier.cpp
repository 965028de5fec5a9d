/*
 * Pairs a setting's name with the client scope and builds the reserved and percent-encoded forms
 * of names.
 */
#include "AdminTool/Utilities/ClientSettingIdentifier.h"

#include "Sharewell/Base/CharacterSet.h"
#include "Sharewell/Base/TextURL.h"

ClientSettingIdentifier::ClientSettingIdentifier(std::string name)
    : name_(std::move(name)), scope_(MakeClientScope()) {}

std::unique_ptr<ClientSettingIdentifier::IdentifierScope> MakeClientScope() { return std::make_unique<ClientScope>(); }

std::string ReservedSettingName(const std::string& name) { return "__" + name; }

const std::string& RelaySelectAutomaticSettingName() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::string name = ReservedSettingName("RelaySelect_Automatic");
    return name;
}

const std::string& RelayServer1SettingName() {
    static const std::string name = ReservedSettingName("RelayServer1");
    return name;
}

const std::string& RelayServer2SettingName() {
    static const std::string name = ReservedSettingName("RelayServer2");
    return name;
}

std::string EncodeSettingName(const std::string& name) {
    CharacterSet keep("_ -");
    keep.AddRange('a', 'z').AddRange('A', 'Z').AddRange('0', '9');
    // "%" is not in the kept set, so it is encoded itself and an encoded name stays unambiguous:
    // "a%b" becomes "a%25b".
    return URLEncodeToString(ConstData(name), keep);
}
