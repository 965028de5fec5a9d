/*
 * Cuts a SQL script into single statements and runs them in order over an ODBC connection, with
 * the schema placeholder replaced by a quoted name. RunSQLScript checks and quotes the name, has
 * ScriptSplitter cut the whole script, and only then puts the name into each piece. That order
 * matters: a schema named a;b cannot cut a statement in two, because the splitter never sees it.
 * The splitter walks the text once, and its skip methods jump over comments and quoted parts so
 * that a ";" inside them goes unseen.
 */
#include "Database/RowVersion/SQLScript.h"

#include <sqlext.h>

#include <cctype>

#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/RowVersion/SQLScriptInternal.h"

namespace {

constexpr std::string_view kSchemaPlaceholder = "@SCHEMA@";

// Bytes from 0x80 up count as name characters, so a multi-byte letter before a "$" still makes
// that "$" part of a name. The cast is needed because isalnum is undefined for negative char
// values.
bool IsIdentifierCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The length of the dollar-quote opener at position (such as "$body$" or
// "$$"), or 0 when the "$" there starts none (a parameter like "$1", or a
// "$" inside a name).
std::size_t DollarTagLength(std::string_view script, std::size_t position) {
    // In "a$b$" the first "$" follows a letter, so it belongs to the name and opens no quote.
    if (position > 0 && IsIdentifierCharacter(script[position - 1])) return 0;
    std::size_t end = position + 1;
    if (end < script.size() && std::isdigit(static_cast<unsigned char>(script[end])) != 0) return 0;
    while (end < script.size() && script[end] != '$') {
        if (!IsIdentifierCharacter(script[end])) return 0;
        ++end;
    }
    // The length covers both "$" signs: for "$body$" at position 0, end stops at 5 and the result
    // is 6; for "$$" it is 2. Reaching the end of the script without a second "$" gives 0.
    return end < script.size() ? end - position + 1 : 0;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) text.remove_suffix(1);
    return text;
}

// Splits the script while tracking what the characters belong to.
class ScriptSplitter {
public:
    explicit ScriptSplitter(std::string_view script) : script_(script) {}

    std::vector<std::string> Split() {
        while (position_ < script_.size()) Step();
        // Text after the last ";" is still a statement, so a script need not end in one.
        EndStatement(script_.size());
        return statements_;
    }

private:
    void Step() {
        const char c = script_[position_];
        // The '\0' stands in at the last character, so the two-character tests below never read
        // past the end.
        const char next = position_ + 1 < script_.size() ? script_[position_ + 1] : '\0';
        if (c == '-' && next == '-') {
            SkipLineComment();
        } else if (c == '/' && next == '*') {
            SkipBlockComment();
        } else if (c == '\'') {
            SkipQuoted('\'', IsEscapeString());
        } else if (c == '"') {
            SkipQuoted('"', false);
        } else if (c == '$' && DollarTagLength(script_, position_) != 0) {
            SkipDollarQuoted();
        } else if (c == ';') {
            EndStatement(position_);
            ++position_;
            start_ = position_;
        } else {
            // Comments do not set this flag, so a piece made only of them is dropped. They do not
            // move start_ either, so a comment ahead of a statement stays in its text.
            if (std::isspace(static_cast<unsigned char>(c)) == 0) hasContent_ = true;
            ++position_;
        }
    }

    void SkipLineComment() {
        const std::size_t end = script_.find('\n', position_);
        position_ = end == std::string_view::npos ? script_.size() : end + 1;
    }

    // Block comments nest on this server.
    void SkipBlockComment() {
        int depth = 0;
        while (position_ < script_.size()) {
            if (script_.compare(position_, 2, "/*") == 0) {
                ++depth;
                position_ += 2;
            } else if (script_.compare(position_, 2, "*/") == 0) {
                position_ += 2;
                if (--depth == 0) return;
            } else {
                ++position_;
            }
        }
    }

    // E'...' strings take backslash escapes.
    bool IsEscapeString() const {
        if (position_ == 0) return false;
        const char before = script_[position_ - 1];
        if (before != 'E' && before != 'e') return false;
        // The E must stand alone: in type'x' the e ends a longer word, so backslashes in that
        // literal are plain text.
        return position_ < 2 || !IsIdentifierCharacter(script_[position_ - 2]);
    }

    // A doubled quote character stands for itself.
    void SkipQuoted(char quote, bool backslashEscapes) {
        hasContent_ = true;
        ++position_;
        while (position_ < script_.size()) {
            const char c = script_[position_];
            if (backslashEscapes && c == '\\') {
                // The escaped character is skipped unseen, so the quote in E'\';' does not end the
                // string. After a final backslash position_ may lie one past the end, which the
                // "<" tests of the loops allow for.
                position_ += 2;
            } else if (c == quote) {
                ++position_;
                if (position_ < script_.size() && script_[position_] == quote) {
                    ++position_;
                } else {
                    return;
                }
            } else {
                ++position_;
            }
        }
    }

    void SkipDollarQuoted() {
        hasContent_ = true;
        const std::size_t length = DollarTagLength(script_, position_);
        const std::string_view tag = script_.substr(position_, length);
        // Only the identical tag closes the body, so "$$" inside a "$body$" text is ordinary
        // content. An unclosed body runs to the end of the script.
        const std::size_t close = script_.find(tag, position_ + length);
        position_ = close == std::string_view::npos ? script_.size() : close + length;
    }

    void EndStatement(std::size_t end) {
        if (hasContent_) statements_.emplace_back(TrimBlanks(script_.substr(start_, end - start_)));
        hasContent_ = false;
    }

    // A view, not a copy: the caller's text must outlive the splitter. The finished statements are
    // strings of their own.
    std::string_view script_;
    std::size_t position_ = 0;
    std::size_t start_ = 0;
    bool hasContent_ = false;
    std::vector<std::string> statements_;
};

std::string QuoteIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : name) {
        // An embedded quote is doubled, so Odd "Name" becomes "Odd ""Name""".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string ReplaceSchema(const std::string& statement, const std::string& quotedSchema) {
    std::string text;
    std::size_t from = 0;
    for (std::size_t at = statement.find(kSchemaPlaceholder); at != std::string::npos;
         at = statement.find(kSchemaPlaceholder, from)) {
        text.append(statement, from, at - from);
        text += quotedSchema;
        // The search goes on in the original statement behind the placeholder, so inserted text is
        // never searched again, even if the schema name itself contains the placeholder.
        from = at + kSchemaPlaceholder.size();
    }
    text.append(statement, from);
    return text;
}

}  // namespace

std::vector<std::string> SplitSQLScript(std::string_view script) { return ScriptSplitter(script).Split(); }

std::string GetCurrentSchema(SQLHDBC connection) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect("SELECT current_schema()");
    std::string schema;
    // current_schema() returns a row holding NULL when no schema of the search_path exists, so a
    // fetched row alone does not prove there is a name.
    if (!statement.Fetch() || statement.GetStringData(1, schema) < 0) {
        throw ODBCException("The connection has no current schema to install into.");
    }
    return schema;
}

void RunSQLScript(SQLHDBC connection, std::string_view script, const std::string& schema) {
    // The name goes into single-quoted literals of the script as well.
    if (schema.empty() || schema.find('\'') != std::string::npos || schema.find('\0') != std::string::npos) {
        throw InvalidSchemaName();
    }
    const std::string quotedSchema = QuoteIdentifier(schema);
    for (const std::string& statementText : SplitSQLScript(script)) {
        ODBCStatement statement(connection);
        // The setting belongs to one statement handle and must be in place before the text is
        // executed, so it is made anew for each statement.
        statement.CheckReturnCode(
            SQLSetStmtAttr(statement, SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(SQL_NOSCAN_ON), SQL_IS_UINTEGER));
        statement.ExecuteDirect(ReplaceSchema(statementText, quotedSchema));
    }
}
