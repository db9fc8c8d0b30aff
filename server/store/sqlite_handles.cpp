/*
 * Wraps SQLite connections and prepared statements, and turns result codes into vc::Status. A
 * connection is opened first; a statement is then prepared on it, bound, stepped, read by column
 * and reset for the next run. The statement keeps a pointer to its connection for error texts, so
 * the connection object must outlive its use.
 */
#include "server/store/sqlite_handles.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>

namespace vc::office::sqlite {

namespace {

bool is_busy(int result)
{
    // Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY.
    return (result & 0xff) == SQLITE_BUSY;
}

} // namespace

connection::~connection()
{
    // The v2 close waits for statements not yet finalized, so a statement may be destroyed after
    // its connection.
    if (handle_)
        sqlite3_close_v2(handle_);
}

vc::Status connection::open(const std::string& path, bool create)
{
    // NOMUTEX leaves out SQLite's own locking of the connection: two threads must not use it at
    // the same time.
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &handle_, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle. Its message is copied before the close,
        // because the text belongs to the handle.
        const std::string reason = handle_ ? sqlite3_errmsg(handle_) : "out of memory";
        if (handle_)
            sqlite3_close_v2(handle_);
        handle_ = nullptr;
        return vc::refuse("sqlite open", path + ": " + reason);
    }
    sqlite3_extended_result_codes(handle_, 1);
    return vc::Status::ok();
}

vc::Status connection::exec(const char* sql)
{
    char* message = nullptr;
    if (const int result = sqlite3_exec(handle_, sql, nullptr, nullptr, &message); result != SQLITE_OK) {
        // Busy wins over the detailed message so that callers see the same words each time. The
        // text is copied into reason before message is freed.
        const std::string reason = is_busy(result) ? kStoreBusy : message ? message : last_error();
        sqlite3_free(message);
        return vc::refuse("sqlite exec", reason);
    }
    return vc::Status::ok();
}

void connection::set_busy_timeout(std::chrono::milliseconds timeout)
{
    // SQLite takes an int: -5 becomes 0, and 3000000000 becomes 2147483647 instead of wrapping in
    // the cast.
    const auto clamped = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INT_MAX);
    sqlite3_busy_timeout(handle_, static_cast<int>(clamped));
}

std::string connection::last_error() const
{
    return handle_ ? sqlite3_errmsg(handle_) : "no database";
}

bool connection::last_was_busy() const
{
    // The code describes the latest call on the connection, so ask before making another one.
    return handle_ != nullptr && is_busy(sqlite3_extended_errcode(handle_));
}

std::int64_t connection::last_insert_rowid() const
{
    return sqlite3_last_insert_rowid(handle_);
}

statement::~statement()
{
    sqlite3_finalize(handle_);
}

vc::Status statement::prepare(connection& db, const char* sql)
{
    // Preparing again drops the earlier statement; finalizing null does nothing. After a failed
    // prepare the handle stays null, which step treats as fatal.
    sqlite3_finalize(handle_);
    handle_ = nullptr;
    db_ = &db;
    if (sqlite3_prepare_v3(db.handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &handle_, nullptr) != SQLITE_OK)
        return vc::refuse("sqlite prepare", db.last_error());
    return vc::Status::ok();
}

void statement::bind(int index, std::int64_t value)
{
    sqlite3_bind_int64(handle_, index, value);
}

void statement::bind(int index, std::string_view text)
{
    sqlite3_bind_text64(handle_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void statement::bind_blob(int index, const void* data, std::uint32_t size)
{
    // A zero-length blob stays a blob, not NULL.
    static const char kEmpty = 0;
    // SQLite binds NULL when the data pointer is null, as it may be for an empty buffer, so size 0
    // points at kEmpty.
    sqlite3_bind_blob64(handle_, index, size ? data : &kEmpty, size, SQLITE_TRANSIENT);
}

void statement::bind_null(int index)
{
    sqlite3_bind_null(handle_, index);
}

vc::Status statement::step(bool& row)
{
    if (!handle_)
        VC_FATAL("vc::office::sqlite::statement::step");
    const int result = sqlite3_step(handle_);
    // Set before the outcome is judged, so row is false after a failure too.
    row = result == SQLITE_ROW;
    if (result == SQLITE_ROW || result == SQLITE_DONE)
        return vc::Status::ok();
    return vc::refuse("sqlite step", is_busy(result) ? kStoreBusy : db_->last_error());
}

vc::Status statement::run()
{
    bool row = false;
    return step(row);
}

void statement::reset()
{
    // A reset alone keeps the old bindings, hence the second call. Its result would only repeat
    // the failure that step already returned.
    sqlite3_reset(handle_);
    sqlite3_clear_bindings(handle_);
}

std::int64_t statement::column_int64(int index) const
{
    return sqlite3_column_int64(handle_, index);
}

std::string statement::column_text(int index) const
{
    // The text is fetched before its size, since fetching may convert the value to UTF-8 and
    // change the byte count. NULL becomes an empty string.
    const unsigned char* text = sqlite3_column_text(handle_, index);
    const int size = sqlite3_column_bytes(handle_, index);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                : std::string();
}

const void* statement::column_blob(int index) const
{
    // SQLite owns the memory: copy it before the next step or reset. A zero-length blob gives a
    // null pointer.
    return sqlite3_column_blob(handle_, index);
}

std::uint32_t statement::column_bytes(int index) const
{
    return static_cast<std::uint32_t>(sqlite3_column_bytes(handle_, index));
}

} // namespace vc::office::sqlite
