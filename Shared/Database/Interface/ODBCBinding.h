#pragma once
// Parameters and result columns of a statement, typed. The one place where
// this code talks to SQLBindParameter and SQLGetData; query code uses these
// classes rather than binding by hand.
//
//   ODBCParameterBinder   numbers the parameters 1, 2, ... in the order bound
//                         and binds fields the caller owns: for a statement
//                         prepared once and executed per record, and for
//                         row-wise parameter arrays.
//   ODBCParameters        the same numbering, holding a copy of every value:
//                         for the one-off statement. NULL is std::nullopt.
//   ODBCColumnReader      reads the columns of the current row whole and
//                         typed; NULL is std::nullopt in the Optional forms.
//
// Types on PostgreSQL: Integer is INTEGER, SmallInteger and TinyInteger are
// SMALLINT columns (TinyInteger sends SQL_TINYINT, which the driver sends as a
// two-byte number), BigInteger is BIGINT (report numbers, row versions, every
// 64-bit number), Double is double precision, Text is varchar or text in
// UTF-8 (sent and read byte for byte), Bytes is bytea, Timestamp is
// timestamp to the second, Array is a text parameter holding an array literal
// (ArrayParameters.h) that the statement casts (`?::integer[]`).
//
// The number methods take only C++ types whose every value the SQL type
// holds: a 64-bit number given to Integer does not compile. A value of a wider
// type that is known to fit is cast by the caller where the reason shows.

#include <sql.h>
#include <sqlext.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Sharewell/Time/ZonedTime.h"

class ArrayLiteral;

// Whether every value of From is a value of To (both integral).
template <typename From, typename To>
concept ODBCNumberFits =
    std::integral<From> && std::integral<To> && !std::same_as<From, bool> &&
    std::in_range<To>(std::numeric_limits<From>::min()) && std::in_range<To>(std::numeric_limits<From>::max());

// Binds parameters to storage the caller owns, numbered from `first` in the
// order bound. The driver reads the storage at every execute: it must outlive
// the last execute (no temporaries) and may change between executes. A
// NULL-able field takes an indicator the caller sets to SQL_NULL_DATA for NULL
// and to 0 (or the length) otherwise.
class ODBCParameterBinder {
public:
    explicit ODBCParameterBinder(ODBCStatement& statement, SQLUSMALLINT first = 1)
        : statement_(statement), next_(first) {}

    void BindInteger(const std::int32_t& field, const SQLLEN* indicator = nullptr);
    void BindSmallInteger(const std::int16_t& field, const SQLLEN* indicator = nullptr);
    void BindTinyInteger(const std::uint8_t& field, const SQLLEN* indicator = nullptr);
    void BindBigInteger(const std::int64_t& field, const SQLLEN* indicator = nullptr);
    // An unsigned 64-bit number sent as BIGINT (row versions); a value above
    // 2^63 - 1 fails at execute.
    void BindUnsignedBigInteger(const std::uint64_t& field, const SQLLEN* indicator = nullptr);
    void BindDouble(const double& field, const SQLLEN* indicator = nullptr);
    // To the second (the fraction is not sent).
    void BindTimestamp(const TIMESTAMP_STRUCT& field, const SQLLEN* indicator = nullptr);
    // Text in a buffer of bufferLength bytes (in a column-wise array, the
    // distance from one row's text to the next): `*length` bytes, or up to its
    // NUL when length is null or holds SQL_NTS; VARCHAR of the column size given.
    void BindText(const char* buffer, SQLLEN bufferLength, SQLULEN columnSize, const SQLLEN* length = nullptr);
    // A NUL-terminated text of any length (LONGVARCHAR).
    void BindLongText(const char* text);
    // `length` bytes of a buffer (VARBINARY of the column size given).
    void BindBytes(const void* buffer, SQLULEN columnSize, const SQLLEN& length);

    // An output parameter, as the result of `{? = call f(...)}`: the driver
    // stores the value and sets the indicator (SQL_NULL_DATA for NULL).
    void BindIntegerResult(std::int32_t& result, SQLLEN& indicator);
    // Bytes sent and replaced by what the call gives back (an INOUT
    // parameter); `length` is the length in both directions.
    void BindBytesInOut(void* buffer, SQLULEN capacity, SQLLEN& length);
    // Bytes sent at execute in pieces (ODBCStatement::ExecuteWithDataAtExecution);
    // the token tells the parameter asked for, the indicator stays alive
    // until then.
    void BindBytesAtExecution(const void* token, SQLLEN& indicator);

    // Makes every execute send `rowCount` rows of `rowSize` bytes, the fields
    // bound being those of the first row (row-wise arrays).
    void SetRowWiseArray(std::size_t rowSize, std::size_t rowCount);
    // Makes every execute send `rowCount` rows, each field bound being the
    // first element of an array of that field (column-wise arrays).
    void SetColumnWiseArray(std::size_t rowCount);

    // The number the next parameter gets.
    SQLUSMALLINT NextNumber() const { return next_; }

protected:
    void Bind(SQLSMALLINT direction, SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
              SQLSMALLINT decimalDigits, const void* value, SQLLEN bufferLength, const SQLLEN* indicator);

    ODBCStatement& statement_;

private:
    SQLUSMALLINT next_;
};

// Binds copies of the values given, numbered like ODBCParameterBinder (whose
// Bind methods it keeps for mixing in caller-owned fields). The object holds
// the copies, so it must outlive the statement's execute: declare it as a
// variable (calls on a temporary do not compile). std::nullopt sends NULL.
class ODBCParameters : public ODBCParameterBinder {
public:
    explicit ODBCParameters(ODBCStatement& statement, SQLUSMALLINT first = 1) : ODBCParameterBinder(statement, first) {}
    ODBCParameters(const ODBCParameters&) = delete;
    ODBCParameters& operator=(const ODBCParameters&) = delete;

    template <ODBCNumberFits<std::int32_t> T>
    void Integer(std::optional<T> value) & {
        AddInteger(value, SQL_C_SLONG, SQL_INTEGER);
    }
    template <ODBCNumberFits<std::int32_t> T>
    void Integer(T value) & {
        Integer(std::optional<T>(value));
    }
    void Integer(std::nullopt_t) & { Integer(std::optional<std::int32_t>()); }

    template <ODBCNumberFits<std::int16_t> T>
    void SmallInteger(std::optional<T> value) & {
        AddInteger(value, SQL_C_SSHORT, SQL_SMALLINT);
    }
    template <ODBCNumberFits<std::int16_t> T>
    void SmallInteger(T value) & {
        SmallInteger(std::optional<T>(value));
    }
    void SmallInteger(std::nullopt_t) & { SmallInteger(std::optional<std::int16_t>()); }

    template <ODBCNumberFits<std::uint8_t> T>
    void TinyInteger(std::optional<T> value) & {
        AddInteger(value, SQL_C_UTINYINT, SQL_TINYINT);
    }
    template <ODBCNumberFits<std::uint8_t> T>
    void TinyInteger(T value) & {
        TinyInteger(std::optional<T>(value));
    }
    void TinyInteger(std::nullopt_t) & { TinyInteger(std::optional<std::uint8_t>()); }

    template <ODBCNumberFits<std::int64_t> T>
    void BigInteger(std::optional<T> value) & {
        AddInteger(value, SQL_C_SBIGINT, SQL_BIGINT);
    }
    template <ODBCNumberFits<std::int64_t> T>
    void BigInteger(T value) & {
        BigInteger(std::optional<T>(value));
    }
    void BigInteger(std::nullopt_t) & { BigInteger(std::optional<std::int64_t>()); }

    // Row versions: unsigned, sent as BIGINT.
    void UnsignedBigInteger(std::optional<std::uint64_t> value) &;
    void Double(std::optional<double> value) &;
    // VARCHAR of the column size given (0: the text's own length).
    void Text(std::optional<std::string_view> text, SQLULEN columnSize = 0) &;
    // LONGVARCHAR, for texts of any length.
    void LongText(std::optional<std::string_view> text) &;
    // VARBINARY.
    void Bytes(std::optional<std::string_view> bytes) &;
    void Timestamp(std::optional<TIMESTAMP_STRUCT> value) &;
    // The fields as they stand (ConvertToSQLTimeStamp: InvalidSQLTimeStampError
    // for a time outside 1815 to 9999).
    void Timestamp(const ZonedTime& value) &;
    // The finished literal as one text parameter.
    void Array(ArrayLiteral& literal) &;

    // Pointers and string literals would otherwise become numbers or booleans.
    void Text(std::nullptr_t) & = delete;

private:
    // One held value; a deque keeps the addresses the driver was given.
    struct Slot {
        union {
            std::uint8_t tiny;
            std::int16_t small;
            std::int32_t integer;
            std::int64_t big;
            std::uint64_t unsignedBig;
            double real;
        } number{};
        TIMESTAMP_STRUCT stamp{};
        std::string bytes;
        SQLLEN indicator = 0;
    };

    template <typename T>
    void AddInteger(const std::optional<T>& value, SQLSMALLINT cType, SQLSMALLINT sqlType) {
        Slot& slot = slots_.emplace_back();
        slot.indicator = value ? 0 : SQL_NULL_DATA;
        // The number sits in the slot in the C type's own width.
        void* field = StoreInteger(slot, value.value_or(0), cType);
        Bind(SQL_PARAM_INPUT, cType, sqlType, 0, 0, field, 0, &slot.indicator);
    }
    static void* StoreInteger(Slot& slot, std::int64_t value, SQLSMALLINT cType);
    void AddCharacters(std::optional<std::string_view> value, SQLSMALLINT cType, SQLSMALLINT sqlType,
                       SQLULEN columnSize);

    std::deque<Slot> slots_;
};

// A column read as a type other than NULL-able held NULL.
class NullColumnValue : public ODBCException {
public:
    explicit NullColumnValue(SQLUSMALLINT column);
    NullColumnValue(const NullColumnValue&) = default;
    ~NullColumnValue() override;
};

// Reads the columns of the current row, each whole and typed, with
// SQLGetData. Fetch through the reader: each row starts again at column 1, and
// a method without a column number reads the column after the last one read.
// Columns are read in increasing order. A NULL read by a method without
// Optional throws NullColumnValue.
class ODBCColumnReader {
public:
    explicit ODBCColumnReader(ODBCStatement& statement) : statement_(statement) {}

    // The next row; false after the last.
    bool Fetch();

    std::int32_t Integer() { return Integer(NextColumn()); }
    std::int32_t Integer(SQLUSMALLINT column) { return Required(OptionalInteger(column), column); }
    std::optional<std::int32_t> OptionalInteger() { return OptionalInteger(NextColumn()); }
    std::optional<std::int32_t> OptionalInteger(SQLUSMALLINT column);

    std::int16_t SmallInteger() { return SmallInteger(NextColumn()); }
    std::int16_t SmallInteger(SQLUSMALLINT column) { return Required(OptionalSmallInteger(column), column); }
    std::optional<std::int16_t> OptionalSmallInteger() { return OptionalSmallInteger(NextColumn()); }
    std::optional<std::int16_t> OptionalSmallInteger(SQLUSMALLINT column);

    // A SMALLINT column holding 0 to 255.
    std::uint8_t TinyInteger() { return TinyInteger(NextColumn()); }
    std::uint8_t TinyInteger(SQLUSMALLINT column);

    std::int64_t BigInteger() { return BigInteger(NextColumn()); }
    std::int64_t BigInteger(SQLUSMALLINT column) { return Required(OptionalBigInteger(column), column); }
    std::optional<std::int64_t> OptionalBigInteger() { return OptionalBigInteger(NextColumn()); }
    std::optional<std::int64_t> OptionalBigInteger(SQLUSMALLINT column);

    double Double() { return Double(NextColumn()); }
    double Double(SQLUSMALLINT column) { return Required(OptionalDouble(column), column); }
    std::optional<double> OptionalDouble() { return OptionalDouble(NextColumn()); }
    std::optional<double> OptionalDouble(SQLUSMALLINT column);

    // The UTF-8 bytes of a character column, whole.
    std::string Text() { return Text(NextColumn()); }
    std::string Text(SQLUSMALLINT column) { return Required(OptionalText(column), column); }
    std::optional<std::string> OptionalText() { return OptionalText(NextColumn()); }
    std::optional<std::string> OptionalText(SQLUSMALLINT column);
    // The first maxBytes bytes of the text, where a reader keeps a value only
    // as long as the buffer its format gives it.
    std::string TextCut(std::size_t maxBytes) { return Text().substr(0, maxBytes); }

    // The bytes of a binary column, whole.
    std::string Bytes() { return Bytes(NextColumn()); }
    std::string Bytes(SQLUSMALLINT column) { return Required(OptionalBytes(column), column); }
    std::optional<std::string> OptionalBytes() { return OptionalBytes(NextColumn()); }
    std::optional<std::string> OptionalBytes(SQLUSMALLINT column);

    // With the fraction of a second as stored (nanoseconds).
    TIMESTAMP_STRUCT Timestamp() { return Timestamp(NextColumn()); }
    TIMESTAMP_STRUCT Timestamp(SQLUSMALLINT column) { return Required(OptionalTimestamp(column), column); }
    std::optional<TIMESTAMP_STRUCT> OptionalTimestamp() { return OptionalTimestamp(NextColumn()); }
    std::optional<TIMESTAMP_STRUCT> OptionalTimestamp(SQLUSMALLINT column);

private:
    SQLUSMALLINT NextColumn() const { return static_cast<SQLUSMALLINT>(last_ + 1); }
    // SQLGetData of a fixed-size C type; false for NULL.
    bool ReadFixed(SQLUSMALLINT column, SQLSMALLINT cType, void* value, SQLLEN size);
    std::optional<std::string> ReadCharacters(SQLUSMALLINT column, SQLSMALLINT cType);
    template <typename T>
    static T Required(std::optional<T> value, SQLUSMALLINT column) {
        if (!value) throw NullColumnValue(column);
        return *std::move(value);
    }

    ODBCStatement& statement_;
    SQLUSMALLINT last_ = 0;
};
