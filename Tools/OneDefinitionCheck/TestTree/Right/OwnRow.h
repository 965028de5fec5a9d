#pragma once

#include <string>

namespace right {

struct Row {
    std::string name;
};

}  // namespace right
