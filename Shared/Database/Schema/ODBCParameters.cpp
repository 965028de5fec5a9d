/*
 * Binds values by handing the driver addresses inside slots that the object keeps, because ODBC
 * reads bound input only when the statement executes. A bind fills a new slot first and then
 * passes its addresses on; the integer binds share the 64-bit path.
 */
#include "Database/Schema/ODBCParameters.h"

void ODBCInputParameters::BindText(SQLUSMALLINT number, const std::string& text, SQLULEN columnSize) {
    Slot& slot = NewSlot();
    slot.text = text;
    slot.indicator = static_cast<SQLLEN>(slot.text.size());
    // A declared size of 0 is avoided: an empty text gets size 1 while its indicator stays 0, so
    // it arrives as empty and not as NULL.
    const SQLULEN size = columnSize != 0 ? columnSize : (slot.text.empty() ? 1 : slot.text.size());
    statement_.CheckReturnCode(SQLBindParameter(statement_, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, size, 0,
                                                slot.text.data(), static_cast<SQLLEN>(slot.text.size()),
                                                &slot.indicator));
}

void ODBCInputParameters::BindNullText(SQLUSMALLINT number) {
    Slot& slot = NewSlot();
    // The indicator alone makes the value NULL; the empty text is never read.
    slot.indicator = SQL_NULL_DATA;
    statement_.CheckReturnCode(SQLBindParameter(statement_, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0,
                                                slot.text.data(), 0, &slot.indicator));
}

void ODBCInputParameters::BindInteger(SQLUSMALLINT number, std::int32_t value) { BindBigInteger(number, value); }

void ODBCInputParameters::BindSmallInteger(SQLUSMALLINT number, std::int16_t value) { BindBigInteger(number, value); }

void ODBCInputParameters::BindBigInteger(SQLUSMALLINT number, std::int64_t value) {
    Slot& slot = NewSlot();
    slot.number = value;
    // Fixed-length types take their size from the C type, so no length is given.
    slot.indicator = 0;
    statement_.CheckReturnCode(SQLBindParameter(statement_, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                                &slot.number, 0, &slot.indicator));
}

void ODBCInputParameters::BindBytes(SQLUSMALLINT number, const std::string& bytes) {
    Slot& slot = NewSlot();
    slot.text = bytes;
    slot.indicator = static_cast<SQLLEN>(slot.text.size());
    const SQLULEN size = slot.text.empty() ? 1 : slot.text.size();
    statement_.CheckReturnCode(SQLBindParameter(statement_, number, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY, size,
                                                0, slot.text.data(), static_cast<SQLLEN>(slot.text.size()),
                                                &slot.indicator));
}
