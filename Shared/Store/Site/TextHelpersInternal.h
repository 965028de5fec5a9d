#pragma once
// The parts of TextHelpers that only its own file and its tests use; not for
// other production code.

#include "Store/Site/TextHelpers.h"

// "__" followed by the text.
std::string PrefixWithDoubleUnderscore(ConstData text);

// The same range with its trailing zero components cut off.
ComponentRange TrimTrailingZeroComponents(ComponentRange range);
// Every component of the first at least the component of the second at the
// same position (missing components of the first count as 0).
bool ManyVersionAtLeastEachComponent(ComponentRange first, ComponentRange second);
// After the common equal components: false when the first has none left;
// true when the second has none left; otherwise decided by the first
// differing position, a first range that runs out counting as greater only
// when the rest of the second is all 0.
bool ManyVersionGreaterFromFirstDifference(ComponentRange first, ComponentRange second);
// The component-wise maximum into 128 components (the rest 0).
void ManyVersionComponentMaximum(ComponentRange first, ComponentRange second, std::uint32_t (&output)[128]);
