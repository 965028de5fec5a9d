/*
 * Opens a libpq connection on first use, keeps it for the life of the object and measures how many
 * bytes a COPY of a query yields.
 */
#include "Database/Benchmarks/LibPQReference.h"

#include <stdexcept>

LibPQReference::~LibPQReference() {
    if (connection_) PQfinish(connection_);
}

PGconn* LibPQReference::Get() {
    if (connection_) return connection_;
    const PrivateDatabaseInstance& instance = EnsurePrivateDatabase();
    // The two arrays run in parallel and each ends with a null, which is how libpq finds their
    // end. The final 0 of the call makes it take dbname literally, not as a connection string.
    const char* keywords[] = {"host", "port", "dbname", "user", "password", nullptr};
    const char* values[] = {instance.host.c_str(),   instance.port.c_str(),       role_.GetDatabase().c_str(),
                            role_.GetName().c_str(), role_.GetPassword().c_str(), nullptr};
    connection_ = PQconnectdbParams(keywords, values, 0);
    if (PQstatus(connection_) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(connection_));
    return connection_;
}

std::size_t LibPQReference::CopyBytes(const std::string& query) {
    PGconn* connection = Get();
    PGresult* result = PQexec(connection, ("COPY (" + query + ") TO STDOUT").c_str());
    if (PQresultStatus(result) != PGRES_COPY_OUT) throw std::runtime_error(PQerrorMessage(connection));
    PQclear(result);
    std::size_t bytes = 0;
    char* buffer = nullptr;
    int length = 0;
    // Each call blocks for one row in a buffer that libpq allocates; the length includes the
    // newline, so a row holding just 1 counts 2 bytes.
    while ((length = PQgetCopyData(connection, &buffer, 0)) > 0) {
        bytes += static_cast<std::size_t>(length);
        PQfreemem(buffer);
    }
    while ((result = PQgetResult(connection)) != nullptr) PQclear(result);
    return bytes;
}
