#pragma once
// The byte sets that URL building leaves unescaped. Every byte outside the
// set in use is written as "%" and two lower-case hexadecimal digits.
// (The unreserved set, A-Z a-z 0-9 - _ . ! ~ * ' ( ), is the pipeline's
// GetURLUnreservedCharacters.)

#include "Sharewell/Base/CharacterSet.h"

// The path characters: letters, digits and - . _ ~ ! $ & ' ( ) * + , ; = : @
const CharacterSet& GetURLPathCharacters();

// The path characters without ":", for the first segment of a relative
// reference, which must not read as a scheme.
const CharacterSet& GetURLPathCharactersWithoutColon();
