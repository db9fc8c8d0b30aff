#pragma once
// Shared by the tests of users in the database: an open database with a fast
// crypto session, users as the server sends them (their stored form read
// back, no cached keys), and the stored form of a user to compare before and
// after an operation.
#include "database_test_support.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "platform/vc_clock.h"
#include "support/key_session.h"
#include "support/test_users.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vc::test {

inline constexpr const char* kOwnerPassphrase = "alice pass phrase";

// The record as it travels: written and read back through the object builder.
inline std::unique_ptr<vellumcrest_user> as_sent(const vellumcrest_user& user)
{
    const auto copy = user.clone();
    ClearBuffer bytes;
    serialize_object_to_array(copy.get(), bytes);
    std::unique_ptr<vellumcrest_serialized_object> read;
    if (!try_serialize_object_from_array(bytes.GetSize(), bytes.GetData(),
                                         &vellumcrest_engine_serializer::object_builder,
                                         vellumcrest_user::kClassTag, read))
        throw std::runtime_error("user does not read back");
    return std::unique_ptr<vellumcrest_user>(dynamic_cast<vellumcrest_user*>(read.release()));
}

// The database owner's record: keys, a pass phrase set by a first change
// (maximum age in days), and the server's timestamp.
inline std::unique_ptr<vellumcrest_user> make_owner(vellumcrest_crypto_manager& crypto,
                                                    std::int64_t timestamp,
                                                    std::int32_t maximum_age_days = -1,
                                                    const char* name = kUser)
{
    auto user = make_user_with_keys(crypto, name, kOwnerPassphrase);
    if (!user->change_passphrase(crypto, maximum_age_days, 0, ObfuscatedString(kOwnerPassphrase)))
        throw std::runtime_error("pass phrase not set");
    user->set_timestamp(timestamp);
    return user;
}

// Another member of the office with keys, stamped.
inline std::unique_ptr<vellumcrest_user> make_member(vellumcrest_crypto_manager& crypto,
                                                     const std::string& name, std::int64_t timestamp)
{
    auto user = make_user_with_keys(crypto, name, "member pass phrase");
    user->set_timestamp(timestamp);
    return user;
}

inline vellumcrest_database::user_list user_list_of(std::unique_ptr<vellumcrest_user> user)
{
    vellumcrest_database::user_list list;
    list.push_back(std::move(user));
    return list;
}

// An open database of kUser; destroyed before its crypto session.
class UserDatabase
{
public:
    UserDatabase()
    {
        if (!database.open_database(folder_.base(), kType, kOffice, kUser, false))
            throw std::runtime_error("open failed");
    }
    ~UserDatabase() { database.set_current_local_user(nullptr); }

    vellumcrest_crypto_manager& crypto() { return session_.crypto; }

    void store(const vellumcrest_user& user)
    {
        auto copy = user.clone();
        database.begin_transaction();
        database.write_user(*copy);
        database.commit_transaction();
    }
    // The stored form of a user, empty when none is stored.
    std::string stored(const std::string& name)
    {
        const auto user = database.fetch_user(name);
        return user ? serialized(*user) : std::string();
    }
    // One synchronisation of the owner's record (as sent) outside notification mode.
    bool synchronise(const vellumcrest_user& owner, const char* passphrase = kOwnerPassphrase)
    {
        auto received = user_list_of(as_sent(owner));
        bool changed = false;
        database.merge_local_users(crypto(), false, kUser, ObfuscatedString(passphrase), received, changed);
        return changed;
    }
    void merge(std::unique_ptr<vellumcrest_user> user, bool notification = false)
    {
        auto received = user_list_of(std::move(user));
        bool changed = false;
        database.merge_local_users(crypto(), notification, kUser, ObfuscatedString(kOwnerPassphrase),
                                   received, changed);
    }

private:
    KeySession session_;
    DatabaseFolder folder_;

public:
    vellumcrest_database database;
};

} // namespace vc::test
