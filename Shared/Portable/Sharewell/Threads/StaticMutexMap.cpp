/*
 * Builds the shared map on the first call; C++ guarantees one construction even when threads race.
 */
#include "Sharewell/Threads/StaticMutexMap.h"

StaticMutexMap& StaticMutexMap::Instance() {
    static StaticMutexMap map;
    return map;
}
