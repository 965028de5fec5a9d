/*
 * Defines a global Row of one string, which Right.cpp brace-initializes.
 */
#pragma once

#include <string>

struct Row {
    std::string name;
};
