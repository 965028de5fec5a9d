/*
 * Turns typed C++ values into SQLBindParameter calls, and SQLGetData results back into typed
 * values. Every parameter ends in Bind, which gives the driver addresses and not values, so the
 * storage must still be there at execute. ODBCParameterBinder points at the caller's fields, while
 * ODBCParameters first fills a slot of its own and then binds that slot through the same base
 * class, so both share one running number. On the reading side, numbers and timestamps pass
 * through ReadFixed, texts and bytes through ReadCharacters, and both note the column so that the
 * next unnumbered read continues after it.
 */
#include "Database/Interface/ODBCBinding.h"

#include "Database/Interface/ArrayParameters.h"
#include "Database/Interface/ODBCTimeStamp.h"
#include "Sharewell/Base/Exceptions.h"

namespace {

// The digits of a timestamp to the second ("YYYY-MM-DD HH:MM:SS").
constexpr SQLULEN kTimestampColumnSize = 19;

// SQLBindParameter takes non-const pointers even for input. The driver writes only to output
// parameters, and the methods that bind those take non-const storage, so the const removed here
// never protects something that gets written.
SQLPOINTER Writable(const void* pointer) { return const_cast<void*>(pointer); }
SQLLEN* Writable(const SQLLEN* pointer) { return const_cast<SQLLEN*>(pointer); }

// A column size the driver accepts for a value of `size` bytes: an empty value
// still declares one.
SQLULEN ColumnSizeOf(std::size_t size) { return size == 0 ? 1 : size; }

}  // namespace

// The number comes from the order of calls alone: counting from 1, the third call binds the third
// question mark. Leaving out or swapping a call shifts the later values onto the wrong markers.
void ODBCParameterBinder::Bind(SQLSMALLINT direction, SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                               SQLSMALLINT decimalDigits, const void* value, SQLLEN bufferLength,
                               const SQLLEN* indicator) {
    statement_.CheckReturnCode(SQLBindParameter(statement_, next_, direction, cType, sqlType, columnSize, decimalDigits,
                                                Writable(value), bufferLength, Writable(indicator)));
    ++next_;
}

void ODBCParameterBinder::BindInteger(const std::int32_t& field, const SQLLEN* indicator) {
    // For fixed-size C types the driver knows the width from the type, so column size and buffer
    // length stay 0. A null indicator means that the value is not NULL.
    Bind(SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &field, 0, indicator);
}

void ODBCParameterBinder::BindSmallInteger(const std::int16_t& field, const SQLLEN* indicator) {
    Bind(SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &field, 0, indicator);
}

void ODBCParameterBinder::BindTinyInteger(const std::uint8_t& field, const SQLLEN* indicator) {
    // The unsigned C type keeps 128 to 255 positive; read as a signed byte, 200 would become -56.
    Bind(SQL_PARAM_INPUT, SQL_C_UTINYINT, SQL_TINYINT, 0, 0, &field, 0, indicator);
}

void ODBCParameterBinder::BindBigInteger(const std::int64_t& field, const SQLLEN* indicator) {
    Bind(SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &field, 0, indicator);
}

void ODBCParameterBinder::BindUnsignedBigInteger(const std::uint64_t& field, const SQLLEN* indicator) {
    Bind(SQL_PARAM_INPUT, SQL_C_UBIGINT, SQL_BIGINT, 0, 0, &field, 0, indicator);
}

void ODBCParameterBinder::BindDouble(const double& field, const SQLLEN* indicator) {
    Bind(SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &field, 0, indicator);
}

void ODBCParameterBinder::BindTimestamp(const TIMESTAMP_STRUCT& field, const SQLLEN* indicator) {
    Bind(SQL_PARAM_INPUT, SQL_C_TIMESTAMP, SQL_TIMESTAMP, kTimestampColumnSize, 0, &field, 0, indicator);
}

void ODBCParameterBinder::BindText(const char* buffer, SQLLEN bufferLength, SQLULEN columnSize, const SQLLEN* length) {
    Bind(SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, ColumnSizeOf(columnSize), 0, buffer, bufferLength, length);
}

void ODBCParameterBinder::BindLongText(const char* text) {
    Bind(SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 0, 0, text, 0, nullptr);
}

void ODBCParameterBinder::BindBytes(const void* buffer, SQLULEN columnSize, const SQLLEN& length) {
    // The number of bytes comes from length at execute, so the data may contain NUL bytes and the
    // buffer length can stay 0.
    Bind(SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY, ColumnSizeOf(columnSize), 0, buffer, 0, &length);
}

void ODBCParameterBinder::BindIntegerResult(std::int32_t& result, SQLLEN& indicator) {
    Bind(SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &result, sizeof result, &indicator);
}

void ODBCParameterBinder::BindBytesInOut(void* buffer, SQLULEN capacity, SQLLEN& length) {
    // The capacity is passed twice: as the column size and as the buffer length, which limits what
    // the driver may write back. The buffer must really have that many bytes, even when fewer are
    // sent.
    Bind(SQL_PARAM_INPUT_OUTPUT, SQL_C_BINARY, SQL_VARBINARY, ColumnSizeOf(capacity), 0, buffer,
         static_cast<SQLLEN>(capacity), &length);
}

void ODBCParameterBinder::BindBytesAtExecution(const void* token, SQLLEN& indicator) {
    // The driver does not read data at the token; SQLParamData hands the pointer back to name the
    // parameter it wants. At execute the indicator must hold SQL_DATA_AT_EXEC or a value made by
    // SQL_LEN_DATA_AT_EXEC.
    Bind(SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, 0, 0, token, 0, &indicator);
}

namespace {

// Refuses what the attribute's type cannot hold. With a 32-bit SQLINTEGER a plain cast would turn
// 3000000000 into -1294967296.
SQLINTEGER ArrayAttribute(std::size_t value) {
    if (value > static_cast<std::size_t>(std::numeric_limits<SQLINTEGER>::max())) throw DataOverflow();
    return static_cast<SQLINTEGER>(value);
}

}  // namespace

void ODBCParameterBinder::SetRowWiseArray(std::size_t rowSize, std::size_t rowCount) {
    // The bind type is the distance between rows: with a rowSize of 40, the driver finds the third
    // row's field 80 bytes after the bound address. Indicators are stepped by the same distance,
    // so they must lie inside the row structure as well.
    statement_.SetAttribute(SQL_ATTR_PARAM_BIND_TYPE, ArrayAttribute(rowSize));
    statement_.SetAttribute(SQL_ATTR_PARAMSET_SIZE, ArrayAttribute(rowCount));
}

void ODBCParameterBinder::SetColumnWiseArray(std::size_t rowCount) {
    // Here each array advances by its own element size, so the third 32-bit integer lies 8 bytes
    // after the first. Indicators form a separate array of SQLLEN.
    statement_.SetAttribute(SQL_ATTR_PARAM_BIND_TYPE, SQL_PARAM_BIND_BY_COLUMN);
    statement_.SetAttribute(SQL_ATTR_PARAMSET_SIZE, ArrayAttribute(rowCount));
}

// Writes the union member that has the C type's width and returns that member's address, so the
// driver reads exactly the bytes that were stored.
void* ODBCParameters::StoreInteger(Slot& slot, std::int64_t value, SQLSMALLINT cType) {
    // The templates admit only values the C type holds.
    switch (cType) {
        case SQL_C_UTINYINT: slot.number.tiny = static_cast<std::uint8_t>(value); return &slot.number.tiny;
        case SQL_C_SSHORT: slot.number.small = static_cast<std::int16_t>(value); return &slot.number.small;
        case SQL_C_SLONG: slot.number.integer = static_cast<std::int32_t>(value); return &slot.number.integer;
        // Reached for SQL_C_SBIGINT, the one other C type the templates pass.
        default: slot.number.big = value; return &slot.number.big;
    }
}

void ODBCParameters::UnsignedBigInteger(std::optional<std::uint64_t> value) & {
    Slot& slot = slots_.emplace_back();
    // With SQL_NULL_DATA the driver ignores the number, so the 0 stored for a missing value is not
    // sent.
    slot.indicator = value ? 0 : SQL_NULL_DATA;
    slot.number.unsignedBig = value.value_or(0);
    BindUnsignedBigInteger(slot.number.unsignedBig, &slot.indicator);
}

void ODBCParameters::Double(std::optional<double> value) & {
    Slot& slot = slots_.emplace_back();
    slot.indicator = value ? 0 : SQL_NULL_DATA;
    slot.number.real = value.value_or(0);
    BindDouble(slot.number.real, &slot.indicator);
}

void ODBCParameters::AddCharacters(std::optional<std::string_view> value, SQLSMALLINT cType, SQLSMALLINT sqlType,
                                   SQLULEN columnSize) {
    Slot& slot = slots_.emplace_back();
    if (value) {
        // The copy is finished before Bind takes its address; changing the string afterwards could
        // move its bytes away from the pointer the driver holds.
        slot.bytes.assign(value->data(), value->size());
        slot.indicator = static_cast<SQLLEN>(slot.bytes.size());
    } else {
        slot.indicator = SQL_NULL_DATA;
    }
    // The text "abc" declares size 3. An empty text declares 1 with an indicator of 0, and a NULL
    // declares 1 with SQL_NULL_DATA, so the two stay distinct. Only SQL_LONGVARCHAR keeps the size
    // 0.
    if (columnSize == 0 && sqlType != SQL_LONGVARCHAR) columnSize = ColumnSizeOf(slot.bytes.size());
    Bind(SQL_PARAM_INPUT, cType, sqlType, columnSize, 0, slot.bytes.data(), static_cast<SQLLEN>(slot.bytes.size()),
         &slot.indicator);
}

void ODBCParameters::Text(std::optional<std::string_view> text, SQLULEN columnSize) & {
    AddCharacters(text, SQL_C_CHAR, SQL_VARCHAR, columnSize);
}

void ODBCParameters::LongText(std::optional<std::string_view> text) & {
    AddCharacters(text, SQL_C_CHAR, SQL_LONGVARCHAR, 0);
}

void ODBCParameters::Bytes(std::optional<std::string_view> bytes) & {
    AddCharacters(bytes, SQL_C_BINARY, SQL_VARBINARY, 0);
}

void ODBCParameters::Timestamp(std::optional<TIMESTAMP_STRUCT> value) & {
    Slot& slot = slots_.emplace_back();
    slot.indicator = value ? 0 : SQL_NULL_DATA;
    if (value) slot.stamp = *value;
    BindTimestamp(slot.stamp, &slot.indicator);
}

// The conversion runs before a slot is added, so a time it rejects uses up no parameter number.
void ODBCParameters::Timestamp(const ZonedTime& value) & { Timestamp(ConvertToSQLTimeStamp(value)); }

// LongText copies the finished literal into a slot, so the ArrayLiteral need not live until the
// execute.
void ODBCParameters::Array(ArrayLiteral& literal) & { LongText(literal.Finish()); }

NullColumnValue::NullColumnValue(SQLUSMALLINT column)
    : ODBCException("Column " + std::to_string(column) + " of the result is NULL.") {}

NullColumnValue::~NullColumnValue() = default;

bool ODBCColumnReader::Fetch() {
    // Makes NextColumn start at 1 again. Without it, a row of three columns read to its end would
    // make the next row start at column 4.
    last_ = 0;
    return statement_.Fetch();
}

bool ODBCColumnReader::ReadFixed(SQLUSMALLINT column, SQLSMALLINT cType, void* value, SQLLEN size) {
    // Noted before the read, so a NULL counts as read too: after column 3 is read by number, the
    // next unnumbered call takes column 4.
    last_ = column;
    SQLLEN indicator = 0;
    statement_.CheckReturnCode(SQLGetData(statement_, column, cType, value, size, &indicator));
    return indicator != SQL_NULL_DATA;
}

std::optional<std::int32_t> ODBCColumnReader::OptionalInteger(SQLUSMALLINT column) {
    SQLINTEGER value = 0;
    if (!ReadFixed(column, SQL_C_SLONG, &value, sizeof value)) return std::nullopt;
    return value;
}

std::optional<std::int16_t> ODBCColumnReader::OptionalSmallInteger(SQLUSMALLINT column) {
    SQLSMALLINT value = 0;
    if (!ReadFixed(column, SQL_C_SSHORT, &value, sizeof value)) return std::nullopt;
    return value;
}

std::uint8_t ODBCColumnReader::TinyInteger(SQLUSMALLINT column) {
    SQLCHAR value = 0;
    // There is no Optional form for this type, so the NULL check stands here and not in Required.
    if (!ReadFixed(column, SQL_C_UTINYINT, &value, sizeof value)) throw NullColumnValue(column);
    return value;
}

std::optional<std::int64_t> ODBCColumnReader::OptionalBigInteger(SQLUSMALLINT column) {
    SQLBIGINT value = 0;
    if (!ReadFixed(column, SQL_C_SBIGINT, &value, sizeof value)) return std::nullopt;
    return value;
}

std::optional<double> ODBCColumnReader::OptionalDouble(SQLUSMALLINT column) {
    double value = 0;
    if (!ReadFixed(column, SQL_C_DOUBLE, &value, sizeof value)) return std::nullopt;
    return value;
}

std::optional<TIMESTAMP_STRUCT> ODBCColumnReader::OptionalTimestamp(SQLUSMALLINT column) {
    TIMESTAMP_STRUCT value{};
    if (!ReadFixed(column, SQL_C_TIMESTAMP, &value, sizeof value)) return std::nullopt;
    return value;
}

std::optional<std::string> ODBCColumnReader::ReadCharacters(SQLUSMALLINT column, SQLSMALLINT cType) {
    last_ = column;
    std::string value;
    // Only a negative result means NULL. An empty text gives an empty string, not nullopt.
    if (statement_.GetStringData(column, value, cType) < 0) return std::nullopt;
    return value;
}

std::optional<std::string> ODBCColumnReader::OptionalText(SQLUSMALLINT column) {
    return ReadCharacters(column, SQL_C_CHAR);
}

std::optional<std::string> ODBCColumnReader::OptionalBytes(SQLUSMALLINT column) {
    // SQL_C_BINARY gets the raw bytes; with SQL_C_CHAR, ODBC would convert each byte of a binary
    // column to two hexadecimal digits.
    return ReadCharacters(column, SQL_C_BINARY);
}
