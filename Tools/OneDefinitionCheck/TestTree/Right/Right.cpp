// Right/Row.h is in the tree either way; only the header compiled in counts.
#ifdef RIGHT_NAMESPACE
#include "Right/OwnRow.h"
using right::Row;
#else
#include "Right/Row.h"
#endif

int RightPart() {
    Row row{"right"};
    return static_cast<int>(row.name.size());
}
