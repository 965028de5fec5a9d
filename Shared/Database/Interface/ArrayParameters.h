#pragma once
// Whole lists as one call of a set-based function: each column of the list
// becomes one text parameter holding a PostgreSQL array literal, which the
// statement casts to its array type (`?::integer[]`). Values never reach the
// statement text; text elements are always quoted, with `"` and `\` escaped,
// so that no element (empty, "NULL", braces, commas, quotes, any bytes) is
// read as anything but itself. A single literal goes to a statement as
// ODBCParameters::Array (ODBCBinding.h); a whole list of rows through ArrayCall.

#include <sql.h>
#include <sqltypes.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Database/Interface/ODBCStatement.h"

// One array literal, built element by element.
class ArrayLiteral {
public:
    ArrayLiteral() { Clear(); }

    void AddInteger(std::int64_t value);
    // "YYYY-MM-DD HH:MM:SS" (to the second, as the per-row calls bind them).
    void AddTimestamp(const TIMESTAMP_STRUCT& value);
    // The text up to its first NUL byte, as a NUL-terminated binding sends it.
    void AddText(std::string_view value);
    void AddNull();

    std::size_t ByteSize() const { return text_.size(); }
    bool Empty() const { return count_ == 0; }
    // The literal with its closing brace; the builder then holds it until Clear.
    const std::string& Finish();
    void Clear();

private:
    void Separate();

    std::string text_;
    std::size_t count_ = 0;
};

// The columns of one list call. Add every row's elements, column by column,
// then Execute (which also starts the next chunk). Call text: `{call f(?::integer[],...)}`.
class ArrayCall {
public:
    ArrayCall(SQLHDBC connection, std::string callText, std::size_t columnCount);

    ArrayLiteral& Column(std::size_t index) { return columns_[index]; }
    // Ends the row; executes the rows so far once they reach the chunk size.
    void EndRow();
    // Executes the rows not yet sent (none: nothing happens).
    void Flush();

    // Rows or bytes of one call before it is sent and the next one begins.
    static constexpr std::size_t kChunkRows = 20000;
    static constexpr std::size_t kChunkBytes = 16u << 20;

private:
    SQLHDBC connection_;
    std::string callText_;
    std::vector<ArrayLiteral> columns_;
    std::size_t rows_ = 0;
};
