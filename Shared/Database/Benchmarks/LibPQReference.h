#pragma once
// The libpq connection of a benchmark, beside the database layer's own, for
// the reference figures: COPY, which ODBC does not have. It logs in as the
// benchmark's test role to the private PostgreSQL at first use.

#include <libpq-fe.h>

#include <cstddef>
#include <string>

#include "Database/Interface/DatabaseTestSupport.h"

class LibPQReference {
public:
    explicit LibPQReference(const TestDatabaseRole& role) : role_(role) {}
    LibPQReference(const LibPQReference&) = delete;
    LibPQReference& operator=(const LibPQReference&) = delete;
    ~LibPQReference();

    // The connection, made at the first call; std::runtime_error when it
    // cannot be made.
    PGconn* Get();
    // The bytes a COPY of the query hands out, read whole.
    std::size_t CopyBytes(const std::string& query);

private:
    const TestDatabaseRole& role_;
    PGconn* connection_ = nullptr;
};
