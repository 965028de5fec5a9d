#pragma once
// Name patterns as the directory search of the platform this program came from
// reads them, letters compared without regard to ASCII case:
//   "*"  any run of characters, dots included;
//   "?"  one character other than "."; at a "." or at the end of the name it
//        may also match nothing ("file?.txt" finds "file.txt");
//   "*" followed by "." matches up to the last "." of the name, not past it
//        ("*.epxm" does not find "a.epxm.bak");
//   "." followed by "?", "*" or the end of the pattern matches a "." or the
//        end of the name, so "*.*" finds every name, "name." finds "name".
// So "*.?pxm" finds "a.epxm" and "b.rpxm" but not "c.pxm".

#include <string_view>

bool MatchesWildcard(std::string_view pattern, std::string_view name);
