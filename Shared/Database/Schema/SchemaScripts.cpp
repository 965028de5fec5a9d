#include "Database/Schema/SchemaScripts.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

std::string ToLower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Calls f for each line of text (without its line break).
template <typename F>
void ForEachLine(std::string_view text, F f) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        f(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
}

constexpr std::string_view kObjectHeader = "-- object: ";

}  // namespace

void ParseSchemaScript(std::string_view script, std::map<std::string, std::string>& definitions) {
    std::string name;
    std::string body;
    auto finish = [&]() {
        if (!name.empty()) {
            if (!definitions.emplace(ToLower(name), std::string(Trim(body))).second) {
                throw std::logic_error("schema object defined twice: " + name);
            }
        }
        body.clear();
    };
    ForEachLine(script, [&](std::string_view line) {
        if (line.substr(0, kObjectHeader.size()) == kObjectHeader) {
            finish();
            name = std::string(Trim(line.substr(kObjectHeader.size())));
            return;
        }
        if (!name.empty()) {
            body.append(line);
            body.push_back('\n');
        }
    });
    finish();
}

const std::map<std::string, std::string>& GetSchemaDefinitions() {
    static const std::map<std::string, std::string> definitions = [] {
        std::map<std::string, std::string> result;
        for (const auto& script : GetEmbeddedSchemaScripts()) {
            ParseSchemaScript(script.text, result);
        }
        return result;
    }();
    return definitions;
}

std::vector<std::string> SplitSchemaStatements(std::string_view definition) {
    std::vector<std::string> statements;
    std::string current;
    auto finish = [&]() {
        const auto statement = Trim(current);
        if (!statement.empty()) {
            statements.emplace_back(statement);
        }
        current.clear();
    };
    ForEachLine(definition, [&](std::string_view line) {
        if (Trim(line) == "---") {
            finish();
        } else {
            current.append(line);
            current.push_back('\n');
        }
    });
    finish();
    return statements;
}
