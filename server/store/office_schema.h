#pragma once
// The office store's tables, in one place. A store file is recognised by its
// application id; the schema version says which tables it holds.
#include <cstdint>

namespace vc::office::schema {

// "VCOF" as a big-endian 32-bit number.
inline constexpr std::int32_t kApplicationId = 0x56434F46;
inline constexpr std::int32_t kVersion = 2;

// Opened before every use: durability first (a commit is on disk when it
// returns). How long a statement waits for another process's lock is the
// store's busy timeout (office_store::set_busy_timeout).
inline constexpr const char* kConnectionPragmas = "PRAGMA journal_mode=WAL;"
                                                  "PRAGMA synchronous=FULL;"
                                                  "PRAGMA foreign_keys=ON;";

// The office is its one row; the timestamp counter is the newest timestamp given out.
inline constexpr const char* kCreateTables = R"sql(
CREATE TABLE office(
    id INTEGER PRIMARY KEY CHECK (id = 1),
    name TEXT NOT NULL,
    magic_number INTEGER NOT NULL,
    timestamp_counter INTEGER NOT NULL,
    protocol_version INTEGER NOT NULL,
    minimum_client_version INTEGER NOT NULL,
    latest_client_version INTEGER NOT NULL,
    latest_client_comment TEXT NOT NULL,
    update_link TEXT NOT NULL,
    third_server_text TEXT NOT NULL,
    keep_alive_seconds INTEGER NOT NULL,
    transport_security_level INTEGER NOT NULL);
CREATE TABLE users(
    name TEXT PRIMARY KEY,
    enabled INTEGER NOT NULL,
    officer INTEGER NOT NULL,
    section TEXT NOT NULL,
    subsection TEXT NOT NULL,
    timestamp INTEGER NOT NULL UNIQUE,
    passphrase_salt BLOB NOT NULL,
    passphrase_rounds INTEGER NOT NULL,
    login_digest BLOB NOT NULL,
    record BLOB NOT NULL) WITHOUT ROWID;
CREATE TABLE office_records(
    kind INTEGER PRIMARY KEY,
    timestamp INTEGER NOT NULL,
    hash BLOB NOT NULL,
    record BLOB NOT NULL);
CREATE TABLE objects(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    timestamp INTEGER NOT NULL UNIQUE,
    audit_sequence INTEGER NOT NULL,
    object_type INTEGER NOT NULL DEFAULT 0,
    unique_id BLOB,
    record BLOB NOT NULL);
CREATE INDEX objects_by_unique_id ON objects(object_type, unique_id);
CREATE TABLE object_access(
    user_name TEXT NOT NULL,
    object_id INTEGER NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
    readable INTEGER NOT NULL,
    PRIMARY KEY (user_name, object_id)) WITHOUT ROWID;
CREATE INDEX object_access_by_object ON object_access(object_id);
CREATE TABLE tombstones(
    object_id INTEGER PRIMARY KEY,
    timestamp INTEGER NOT NULL UNIQUE,
    record BLOB NOT NULL);
CREATE TABLE tombstone_access(
    user_name TEXT NOT NULL,
    object_id INTEGER NOT NULL REFERENCES tombstones(object_id) ON DELETE CASCADE,
    PRIMARY KEY (user_name, object_id)) WITHOUT ROWID;
CREATE INDEX tombstone_access_by_object ON tombstone_access(object_id);
CREATE TABLE private_data(
    user_name TEXT NOT NULL,
    object_id INTEGER NOT NULL,
    timestamp INTEGER NOT NULL UNIQUE,
    record BLOB NOT NULL,
    PRIMARY KEY (user_name, object_id)) WITHOUT ROWID;
CREATE INDEX private_data_by_time ON private_data(user_name, timestamp);
CREATE TABLE activities(
    user_name TEXT PRIMARY KEY,
    record BLOB NOT NULL) WITHOUT ROWID;
)sql";

// Kinds of office_records rows.
inline constexpr std::int64_t kOfficeDataKind = 1;
inline constexpr std::int64_t kShareGroupsKind = 2;

} // namespace vc::office::schema
