/*
 * Finds a file's time text by walking the added pairs from the back: with "A.txt" and then "a.txt"
 * added, either spelling gives the second time.
 */
#include "RootServer/FileSets/TimeTable.h"

#include "Sharewell/Base/TextCompare.h"

void TimeTable::Add(std::string name, std::string timeText) {
    pairs_.emplace_back(std::move(name), std::move(timeText));
}

std::optional<std::string> TimeTable::Lookup(ConstData name) const {
    for (auto pair = pairs_.rbegin(); pair != pairs_.rend(); ++pair) {
        if (EqualsIgnoringCase(ConstData(pair->first), name)) return pair->second;
    }
    return std::nullopt;
}
