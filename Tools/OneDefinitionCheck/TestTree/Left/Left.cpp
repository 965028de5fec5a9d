/*
 * Returns 0, the count that a new Row starts with.
 */
#include "Left/Row.h"

int LeftPart() {
    Row row;
    return row.count;
}
