/*
 * Turns the embedded SQL scripts and the generated merge functions into one map from lower-case
 * object name to definition text, and cuts a definition into single statements.
 * GetSchemaDefinitions passes every script and then each merge function through ParseSchemaScript
 * and keeps the result for the life of the process. The parser leaves the --- lines in the text;
 * SplitSchemaStatements later cuts there.
 */
#include "Database/Schema/SchemaScripts.h"

#include <algorithm>
#include <cctype>

#include "Database/Schema/MergeProcedureTable.h"
#include "Database/Schema/SchemaScriptsInternal.h"
#include "Database/Schema/SchemaText.h"

namespace {

using schema_text::ToLower;

// The result is a view into the caller's text, so it must be copied before that text changes or
// goes away.
std::string_view TrimWhitespace(std::string_view text) {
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
    // A final line break adds no empty line: "a\n" gives one call, "a\n\nb" gives three.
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
constexpr std::string_view kBaseHeader = "-- base: ";

// Puts the text of every base in place of its "{name}".
std::string ExpandBases(std::string text, const std::map<std::string, std::string>& bases) {
    for (const auto& [name, base] : bases) {
        const std::string placeholder = "{" + name + "}";
        // The search resumes behind the inserted text, so a base that contains its own placeholder
        // cannot make this loop endless.
        for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + base.size())) {
            text.replace(at, placeholder.size(), base);
        }
    }
    return text;
}

}  // namespace

// Bases last for one call, so a script cannot use those of another, while definitions collects
// across calls and a repeated name is refused there too. A base must stand before its first use,
// because a section is expanded as soon as it ends.
void ParseSchemaScript(std::string_view script, std::map<std::string, std::string>& definitions) {
    std::map<std::string, std::string> bases;
    std::string name;
    bool isBase = false;
    std::string body;
    auto finish = [&]() {
        if (!name.empty()) {
            auto& target = isBase ? bases : definitions;
            if (!target.emplace(isBase ? name : ToLower(name), ExpandBases(std::string(TrimWhitespace(body)), bases))
                     .second) {
                throw SchemaObjectDefinedTwice("schema object defined twice: " + name);
            }
        }
        body.clear();
    };
    ForEachLine(script, [&](std::string_view line) {
        for (const std::string_view header : {kObjectHeader, kBaseHeader}) {
            if (line.substr(0, header.size()) == header) {
                // Has to run before name and isBase change, since it stores the finished section
                // under them.
                finish();
                name = std::string(TrimWhitespace(line.substr(header.size())));
                isBase = header == kBaseHeader;
                return;
            }
        }
        // Text before the first header belongs to no object and is dropped.
        if (!name.empty()) {
            body.append(line);
            body.push_back('\n');
        }
    });
    // No header follows the last section, so it is stored here.
    finish();
}

const std::map<std::string, std::string>& GetSchemaDefinitions() {
    static const std::map<std::string, std::string> definitions = [] {
        std::map<std::string, std::string> result;
        for (const auto& script : GetEmbeddedSchemaScripts()) {
            ParseSchemaScript(script.text, result);
        }
        // The merge functions of one shape, as sections of a script.
        for (const MergeProcedure& procedure : GetMergeProcedures()) {
            // Going through the parser gives these the same lower-case keys and the same check for
            // duplicates as the scripts.
            ParseSchemaScript("-- object: " + MergeFunctionName(procedure) + "\n" + MergeFunctionDefinition(procedure),
                              result);
        }
        return result;
    }();
    return definitions;
}

std::vector<std::string> SplitSchemaStatements(std::string_view definition) {
    std::vector<std::string> statements;
    std::string current;
    auto finish = [&]() {
        const auto statement = TrimWhitespace(current);
        if (!statement.empty()) {
            statements.emplace_back(statement);
        }
        current.clear();
    };
    ForEachLine(definition, [&](std::string_view line) {
        // The whole line must be the separator apart from surrounding whitespace, so a comment
        // such as "--- note" stays in its statement.
        if (TrimWhitespace(line) == "---") {
            finish();
        } else {
            current.append(line);
            current.push_back('\n');
        }
    });
    finish();
    return statements;
}
