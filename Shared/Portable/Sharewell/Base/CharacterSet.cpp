/*
 * Builds the shared character sets as function-local statics, so the first caller constructs each
 * one, even when threads race, and later callers get the same object.
 */
#include "Sharewell/Base/CharacterSet.h"
#include "Sharewell/Base/CharacterSetInternal.h"

namespace {

CharacterSet MakeAlphanumeric() {
    CharacterSet set;
    set.AddRange('0', '9').AddRange('A', 'Z').AddRange('a', 'z');
    return set;
}

}  // namespace

const CharacterSet& AlphanumericCharacterSet() {
    static const CharacterSet set = MakeAlphanumeric();
    return set;
}

const CharacterSet& WhitespaceCharacterSet() {
    // The explicit length takes exactly four bytes and leaves out the literal's terminator.
    static const CharacterSet set(std::string_view("\t\n\r ", 4));
    return set;
}

const CharacterSet& IdentifierCharacterSet() {
    static const CharacterSet set = CharacterSet(MakeAlphanumeric()).Add('_');
    return set;
}

const CharacterSet& VisibleASCIISet() {
    static const CharacterSet set = CharacterSet().AddRange('!', '~');
    return set;
}
