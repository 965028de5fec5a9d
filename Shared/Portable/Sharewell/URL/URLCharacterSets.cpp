/*
 * Builds each of the two path sets once, on the first call, and returns that same object
 * afterwards.
 */
#include "Sharewell/URL/URLCharacterSets.h"

const CharacterSet& GetURLPathCharacters() {
    static const CharacterSet set =
        CharacterSet("-._~!$&'()*+,;=:@").AddRange('A', 'Z').AddRange('a', 'z').AddRange('0', '9');
    return set;
}

const CharacterSet& GetURLPathCharactersWithoutColon() {
    static const CharacterSet set = CharacterSet(GetURLPathCharacters()).Remove(':');
    return set;
}
