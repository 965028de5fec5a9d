#include "Database/Interface/ArrayParameters.h"

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCTimeStamp.h"

void ArrayLiteral::Clear() {
    text_.assign(1, '{');
    count_ = 0;
}

void ArrayLiteral::Separate() {
    if (count_++ != 0) text_ += ',';
}

void ArrayLiteral::AddInteger(std::int64_t value) {
    Separate();
    text_ += std::to_string(value);
}

void ArrayLiteral::AddTimestamp(const TIMESTAMP_STRUCT& value) {
    Separate();
    text_ += '"' + FormatSQLTimeStampToSecond(value) + '"';
}

void ArrayLiteral::AddText(std::string_view value) {
    Separate();
    const std::size_t end = value.find('\0');
    if (end != std::string_view::npos) value = value.substr(0, end);
    text_.reserve(text_.size() + value.size() + 2);
    text_ += '"';
    for (char c : value) {
        if (c == '"' || c == '\\') text_ += '\\';
        text_ += c;
    }
    text_ += '"';
}

void ArrayLiteral::AddNull() {
    Separate();
    text_ += "NULL";
}

const std::string& ArrayLiteral::Finish() {
    text_ += '}';
    return text_;
}

ArrayCall::ArrayCall(SQLHDBC connection, std::string callText, std::size_t columnCount)
    : connection_(connection), callText_(std::move(callText)), columns_(columnCount) {}

void ArrayCall::EndRow() {
    ++rows_;
    std::size_t bytes = 0;
    for (const ArrayLiteral& column : columns_) bytes += column.ByteSize();
    if (rows_ >= kChunkRows || bytes >= kChunkBytes) Flush();
}

void ArrayCall::Flush() {
    if (rows_ == 0) return;
    ODBCStatement statement(connection_);
    statement.Prepare(callText_);
    ODBCParameterBinder parameters(statement);
    for (ArrayLiteral& column : columns_) parameters.BindLongText(column.Finish().c_str());
    statement.ExecuteAndCloseCursor();
    for (ArrayLiteral& column : columns_) column.Clear();
    rows_ = 0;
}
