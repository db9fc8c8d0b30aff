#pragma once
// The inside of office_store, shared by its source files: the connection,
// the prepared statements (made on first use and kept), the cached office
// row, and the helpers that run statements and read records back.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "server/store/office_store.h"
#include "server/store/office_version_chunks.h"
#include "server/store/sqlite_handles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace vc::office {

class office_store_state
{
public:
    office_store_state() : crypto(0) { crypto.initialize_session(); }

    // Prepares the statement once; the same text pointer finds it again.
    vc::Status prepared(const char* sql, sqlite::statement*& out);
    // Runs a statement that returns no rows after `bind` bound its parameters.
    template <typename Bind> vc::Status run(const char* function, const char* sql, Bind bind);
    // Calls `row` (returning a Status) for every row; stops at its first refusal.
    template <typename Bind, typename Row>
    vc::Status query(const char* function, const char* sql, Bind bind, Row row);

    // The next timestamp, written to the office row inside the current transaction.
    vc::Status take_timestamp(std::uint64_t& out);
    // The cached counter back from the database after a rollback.
    void reload_counter();
    // Reads the office row into the cache.
    vc::Status load_office();

    sqlite::connection db;
    vellumcrest_crypto_manager crypto; // hashes and random numbers only
    std::uint64_t counter = 0;
    std::string office_name;
    std::uint64_t magic_number = 0;
    office_settings settings;
    bool in_batch = false;
    // A batch is alive whose transaction could not begin: its writes must
    // not land one by one while its commit refuses.
    bool in_unstarted_batch = false;
    std::unique_ptr<office_version_chunks> version_chunks; // the versions' bytes

private:
    std::unordered_map<const char*, std::unique_ptr<sqlite::statement>> statements_;
};

// One write: a savepoint, so that a write inside a batch that fails leaves
// the batch's other writes in place. Rolled back unless committed.
class write_scope
{
public:
    explicit write_scope(office_store_state& store) : store_(store) {}
    ~write_scope();
    write_scope(const write_scope&) = delete;
    write_scope& operator=(const write_scope&) = delete;
    vc::Status begin(const char* function);
    vc::Status commit(const char* function);

private:
    office_store_state& store_;
    bool open_ = false;
};

// The serialized form of a record the program holds.
inline void record_bytes(vellumcrest_serialized_object& record, ClearBuffer& out)
{
    serialize_object_to_array(&record, out);
}

// A stored record read back; refused (with what it was) when it does not read.
template <typename T>
vc::Status read_record(const char* function, const void* data, std::uint32_t size, std::unique_ptr<T>& out)
{
    std::unique_ptr<vellumcrest_serialized_object> read;
    if (vc::Status status = try_serialize_object_from_array(
            size, data, &vellumcrest_engine_serializer::object_builder, T::kClassTag, read);
        !status)
        return vc::refuse(function, "stored record does not read: " + status.reason());
    out.reset(static_cast<T*>(read.release()));
    return vc::Status::ok();
}

template <typename Bind> vc::Status office_store_state::run(const char* function, const char* sql, Bind bind)
{
    sqlite::statement* statement = nullptr;
    if (vc::Status status = prepared(sql, statement); !status)
        return vc::refuse(function, status.reason());
    sqlite::statement_use use(*statement);
    bind(*statement);
    if (vc::Status status = statement->run(); !status)
        return vc::refuse(function, status.reason());
    return vc::Status::ok();
}

template <typename Bind, typename Row>
vc::Status office_store_state::query(const char* function, const char* sql, Bind bind, Row row)
{
    sqlite::statement* statement = nullptr;
    if (vc::Status status = prepared(sql, statement); !status)
        return vc::refuse(function, status.reason());
    sqlite::statement_use use(*statement);
    bind(*statement);
    for (;;) {
        bool has_row = false;
        if (vc::Status status = statement->step(has_row); !status)
            return vc::refuse(function, status.reason());
        if (!has_row)
            return vc::Status::ok();
        if (vc::Status status = row(static_cast<const sqlite::statement&>(*statement)); !status)
            return status;
    }
}

// Timestamps and ids are unsigned 64-bit on the wire and signed in SQLite.
inline std::int64_t to_column(std::uint64_t value)
{
    return static_cast<std::int64_t>(value);
}
inline std::uint64_t from_column(std::int64_t value)
{
    return static_cast<std::uint64_t>(value);
}
// A row limit from a count (0 stands for none).
inline std::int64_t row_limit(std::size_t max_count)
{
    return max_count == 0 || max_count > static_cast<std::size_t>(INT64_MAX)
               ? -1
               : static_cast<std::int64_t>(max_count);
}

} // namespace vc::office
