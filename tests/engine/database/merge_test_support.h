#pragma once
// Server batches for the database merge tests, the batch fuzz target and the
// merge benchmark: objects changed by ann's and bob's actions and stamped by
// a stand-in server, and a database of bob (ann and bob stored, bob the
// current local user) to merge them into. Needs no GoogleTest.
#include "database_test_support.h"

#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/merge/vellumcrest_object_merge_request.h"
#include "engine/objects/object_action_test_support.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/users/vellumcrest_user_activity.h"

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vc::test {

using object_list = vellumcrest_object_merge_request::object_list;
using private_data_list = vellumcrest_object_merge_request::private_data_list;

// The server's record of one object: each step runs the actions on a clone
// of the actor's replica, stamps it with the object id and the next server
// time, and hands the change to every replica. A replica that may no longer
// take changes (its user lost access) is left behind.
class ServedObject
{
public:
    ServedObject(ActionUsers& users, std::uint64_t object_id, std::int64_t& clock)
        : users_(users), object_id_(object_id), clock_(clock)
    {
        replicas_["ann"] = std::make_unique<vellumcrest_object>();
        replicas_["bob"] = std::make_unique<vellumcrest_object>();
    }

    std::uint64_t id() const { return object_id_; }
    vellumcrest_object& of(const std::string& name) { return *replicas_.at(name); }

    // ann creates the object with the header text and the unique id of
    // unique_text (the header text when empty); with_content adds a first version.
    std::unique_ptr<vellumcrest_object> create(const std::string& header_text, bool with_content = false,
                                               std::string unique_text = {})
    {
        if (unique_text.empty())
            unique_text = header_text;
        return step("ann", [&](vellumcrest_object& object) {
            auto header = object_header(header_text);
            auto metadata = object_metadata("metadata of " + header_text);
            auto first = object_metadata("first version");
            const vc::Status status = object.action_create(
                users_.crypto, *users_.ann, kKeyTimestamp, users_.users, ActionUsers::two_members(), 3,
                &header, &metadata, users_.unique_id(unique_text), 7, with_content ? &first : nullptr, false);
            if (!status)
                throw std::runtime_error(status.reason());
        });
    }

    std::unique_ptr<vellumcrest_object> step(const std::string& actor,
                                             const std::function<void(vellumcrest_object&)>& actions)
    {
        vellumcrest_object& own = of(actor);
        const std::uint32_t base = newest_sequence(own);
        auto clone = own.clone();
        actions(*clone);
        ++clock_;
        clone->set_object_id(object_id_);
        clone->set_timestamp(static_cast<std::uint64_t>(clock_));
        for (const auto& audit : clone->audits())
            if (audit->get_sequence_number() > base)
                audit->set_time(clock_);
        auto change = clone->get_change(base);
        for (auto& [name, replica] : replicas_) {
            // Only the actor keeps the lock token its lock drew.
            auto delivered = change->clone();
            if (name != actor)
                delivered->set_lock_token(0);
            auto attempt = replica->clone();
            bool versions_removed = false;
            const vc::Status status = attempt->merge_change(users_.crypto, users_.users, &users_.user(name),
                                                            *delivered, name == actor, versions_removed);
            if (status)
                replica = std::move(attempt);
            else if (name == actor)
                throw std::runtime_error(name + ": " + status.reason());
        }
        change->set_lock_token(0);
        return change;
    }

private:
    ActionUsers& users_;
    std::uint64_t object_id_;
    std::int64_t& clock_;
    std::map<std::string, std::unique_ptr<vellumcrest_object>> replicas_;
};

// ann and bob made again with the pass phrase of the fuzz seeds, so that the
// batch fuzz target opens bob's master keys from the user records a seed
// carries and the seeds' key records and signatures fit.
inline void use_seed_users(ActionUsers& users)
{
    users.ann = make_user_with_keys(users.crypto, "ann", kSeedPassphrase);
    users.bob = make_user_with_keys(users.crypto, "bob", kSeedPassphrase);
    users.ann->set_timestamp(kKeysStamped);
    users.bob->set_timestamp(kKeysStamped);
    users.users.add(*users.ann);
    users.users.add(*users.bob);
}

// bob's private data of an object, as the server returns it.
inline std::unique_ptr<vellumcrest_object_private_data>
private_data_of(ActionUsers& users, std::uint64_t object_id, std::uint64_t timestamp, const std::string& note,
                const std::string& owner = "bob")
{
    auto record = std::make_unique<vellumcrest_object_private_data>();
    auto data = object_metadata(note);
    record->set_private_data(users.crypto, *users.bob, &data);
    record->set_object_id(object_id);
    record->set_timestamp(timestamp);
    record->set_username(owner);
    return record;
}

// The private note stored for bob, or an empty text.
inline std::string stored_note(vellumcrest_database& database, ActionUsers& users, std::uint64_t object_id)
{
    std::unique_ptr<vellumcrest_serialized_object> out;
    if (!database.fetch_object_private_data(object_id, users.crypto,
                                            &vellumcrest_engine_serializer::object_builder,
                                            vellumcrest_user_activity::kClassTag, out))
        return {};
    return static_cast<vellumcrest_user_activity&>(*out).status_text;
}

// The unique id the tests' application derives from a header: that of its text.
inline bool header_unique_id(vellumcrest_crypto_manager& crypto, const vellumcrest_serialized_object& header,
                             vellumcrest_object_unique_id& out)
{
    const auto* values = dynamic_cast<const vellumcrest_global_values*>(&header);
    if (values == nullptr)
        return false;
    out.calculate(0, crypto, {values->get_username()});
    return true;
}

// An open database of bob in a fresh folder (or the given one, reopened).
class MergeDatabase
{
public:
    static constexpr const char* kOwner = "bob";

    explicit MergeDatabase(ActionUsers& users,
                           vc::platform::FileSystem& fs = vc::platform::real_file_system())
        : users_(users), fs_(&fs)
    {
        vellumcrest_database created(*fs_);
        if (!created.create_database(base(), kType, kOffice, kOwner))
            throw std::runtime_error("create failed");
        created.close();
        open();
        database_->begin_transaction();
        database_->write_user(*users.ann->clone());
        database_->write_user(*users.bob->clone());
        database_->commit_transaction();
    }

    void open()
    {
        database_ = std::make_unique<vellumcrest_database>(*fs_);
        if (!database_->open_database(base(), kType, kOffice, kOwner, false))
            throw std::runtime_error("open failed");
        database_->set_current_local_user(users_.bob->clone());
    }
    void reopen()
    {
        database_->close();
        open();
    }
    // Closes and opens again over another file system.
    void reopen(vc::platform::FileSystem& fs)
    {
        database_->close();
        fs_ = &fs;
        open();
    }
    // Lets go without saving, as a process that stopped, and opens again over
    // the file system.
    void recover(vc::platform::FileSystem& fs)
    {
        database_->abandon();
        fs_ = &fs;
        open();
    }

    vellumcrest_database& operator*() { return *database_; }
    vellumcrest_database* operator->() { return database_.get(); }
    std::string base() const { return temp_.path().string(); }
    std::filesystem::path folder() const { return temp_.path() / kOwner / kOffice; }

    // A request over the objects with the tests' header classes and unique
    // ids, signatures checked.
    vellumcrest_object_merge_request request(const object_list& objects, std::uint64_t server_timestamp = 0)
    {
        vellumcrest_object_merge_request out(users_.crypto, objects);
        out.key_lifetime = 12;
        out.server_timestamp = server_timestamp;
        out.builder = &vellumcrest_engine_serializer::object_builder;
        out.header_class = [](std::uint32_t) { return vellumcrest_global_values::kClassTag; };
        out.unique_id = [this](std::uint32_t, const vellumcrest_serialized_object& header,
                               vellumcrest_object_unique_id& id) {
            return header_unique_id(users_.crypto, header, id);
        };
        return out;
    }

    // Merges the objects; throws when the batch is refused whole.
    vellumcrest_object_merge_outcome merge(const object_list& objects, std::uint64_t server_timestamp = 0)
    {
        vellumcrest_object_merge_outcome outcome;
        if (vc::Status status = database_->merge_local_objects(request(objects, server_timestamp), outcome);
            !status)
            throw std::runtime_error(status.reason());
        return outcome;
    }

private:
    ActionUsers& users_;
    vc::platform::FileSystem* fs_;
    TempDir temp_;
    std::unique_ptr<vellumcrest_database> database_;
};

template <typename... Changes> object_list batch(Changes&&... changes)
{
    object_list out;
    (out.push_back(std::forward<Changes>(changes)), ...);
    return out;
}

} // namespace vc::test
