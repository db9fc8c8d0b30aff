#pragma once
// Owning wrappers over SQLite's connection and prepared-statement handles.
// Every failure comes back as a vc::Status carrying SQLite's own message,
// except a lock another connection held past the busy timeout: that one is
// kStoreBusy, the same words whichever statement met it, so that a caller
// can tell a client to try again later. Misuse by the program (stepping a
// statement that failed to prepare) is fatal.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vc::office::sqlite {

// The reason of a refusal because another connection held the lock.
inline constexpr const char* kStoreBusy = "store busy";

class connection
{
public:
    connection() = default;
    ~connection();
    connection(const connection&) = delete;
    connection& operator=(const connection&) = delete;

    // Opens (create: creates) the file, or a private in-memory database for
    // the name ":memory:".
    vc::Status open(const std::string& path, bool create);
    // Runs statements that return no rows.
    vc::Status exec(const char* sql);
    // How long a statement waits for a lock another connection holds before
    // it is refused as kStoreBusy (0: refused at once).
    void set_busy_timeout(std::chrono::milliseconds timeout);
    sqlite3* handle() const { return handle_; }
    std::string last_error() const;
    // The last failure was a lock another connection held past the busy timeout.
    bool last_was_busy() const;
    std::int64_t last_insert_rowid() const;

private:
    sqlite3* handle_ = nullptr;
};

class statement
{
public:
    statement() = default;
    ~statement();
    statement(const statement&) = delete;
    statement& operator=(const statement&) = delete;

    vc::Status prepare(connection& db, const char* sql);

    // Parameters count from 1. Text and blobs are copied by SQLite.
    void bind(int index, std::int64_t value);
    void bind(int index, std::string_view text);
    void bind_blob(int index, const void* data, std::uint32_t size);
    void bind_null(int index);

    // One step: row true while a row is there, false when done.
    vc::Status step(bool& row);
    // Runs a statement that returns no row.
    vc::Status run();
    // Ready for new bindings and a new run.
    void reset();

    std::int64_t column_int64(int index) const;
    std::string column_text(int index) const;
    const void* column_blob(int index) const;
    std::uint32_t column_bytes(int index) const;

private:
    sqlite3_stmt* handle_ = nullptr;
    connection* db_ = nullptr;
};

// Resets the statement when it goes out of scope, so that its read lock and
// bindings do not outlive the query.
class statement_use
{
public:
    explicit statement_use(statement& used) : used_(used) {}
    ~statement_use() { used_.reset(); }
    statement_use(const statement_use&) = delete;
    statement_use& operator=(const statement_use&) = delete;
    statement& operator*() const { return used_; }
    statement* operator->() const { return &used_; }

private:
    statement& used_;
};

} // namespace vc::office::sqlite
