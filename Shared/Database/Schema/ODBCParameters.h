#pragma once
// Input parameters bound to a statement by position. The values are held by
// the object, which must outlive the statement's execution.

#include <cstdint>
#include <deque>
#include <string>

#include "Database/Interface/ODBCStatement.h"

class ODBCInputParameters {
public:
    explicit ODBCInputParameters(ODBCStatement& statement) : statement_(statement) {}

    // A text (VARCHAR of the column size given; 0 takes the text's length).
    void BindText(SQLUSMALLINT number, const std::string& text, SQLULEN columnSize = 0);
    // A NULL text.
    void BindNullText(SQLUSMALLINT number);
    void BindInteger(SQLUSMALLINT number, std::int32_t value);
    void BindSmallInteger(SQLUSMALLINT number, std::int16_t value);
    void BindBigInteger(SQLUSMALLINT number, std::int64_t value);
    // Bytes as a binary value.
    void BindBytes(SQLUSMALLINT number, const std::string& bytes);

private:
    struct Slot {
        std::string text;
        std::int64_t number = 0;
        SQLLEN indicator = 0;
    };
    Slot& NewSlot() { return slots_.emplace_back(); }

    ODBCStatement& statement_;
    std::deque<Slot> slots_;  // stable addresses for the driver
};
