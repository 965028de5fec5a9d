/*
 * Splits a command line into flags and name-value pairs with a state machine that reads one
 * character at a time. The name and value being built outlive a single step, so each branch that
 * stores a switch also empties what it used before going back to Outside.
 */
#include "Diagnostics/Application/CommandLineSwitches.h"

#include <strings.h>

CommandLineSwitches ParseCommandLineSwitches(const std::string& commandLine) {
    enum class State { Outside, Name, ValueStart, Value, Quoted };
    CommandLineSwitches switches;
    State state = State::Outside;
    std::string name;
    std::string value;
    // The added blank ends a switch that stands last: without it "/minimalUI" would stop in Name
    // and never be stored.
    for (const char c : commandLine + " ") {
        switch (state) {
            case State::Outside:
                if (c == '/') state = State::Name;
                break;
            case State::Name:
                if (c == ' ') {
                    switches.flags.push_back(name);
                    name.clear();
                    state = State::Outside;
                } else if (c == ':') {
                    // The name is kept here, since it is stored only together with its value.
                    state = State::ValueStart;
                } else {
                    name += c;
                }
                break;
            case State::ValueStart:
                if (c == '"') {
                    state = State::Quoted;
                } else if (c == ' ') {
                    switches.values.emplace_back(name, "");
                    name.clear();
                    state = State::Outside;
                } else {
                    // This character already belongs to the value. From here on a quote is an
                    // ordinary character, so /a:x"y gives x"y.
                    value += c;
                    state = State::Value;
                }
                break;
            case State::Value:
                if (c == ' ') {
                    switches.values.emplace_back(name, value);
                    name.clear();
                    value.clear();
                    state = State::Outside;
                } else {
                    value += c;
                }
                break;
            case State::Quoted:
                if (c == '"') {
                    // The quote itself completes the switch; blanks before it were kept as part of
                    // the value.
                    switches.values.emplace_back(name, value);
                    name.clear();
                    value.clear();
                    state = State::Outside;
                } else {
                    value += c;
                }
                break;
        }
    }
    return switches;
}

bool AsksForMinimalInterface(const CommandLineSwitches& switches) {
    // Only flags are searched, and the whole name must match.
    for (const std::string& flag : switches.flags)
        if (::strcasecmp(flag.c_str(), "minimalUI") == 0) return true;
    return false;
}
