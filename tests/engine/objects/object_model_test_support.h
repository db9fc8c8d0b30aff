#pragma once
// Two users' replicas of one object kept in step the way the database does
// it: an action runs on a clone of the actor's replica, the change since the
// replica's newest audit goes to a stand-in server, which gives the object
// its id and time and hands the change to every replica in one order. Used by
// the model and merge tests, the merge fuzz seeds and the merge benchmark.
// Needs no GoogleTest.
#include "object_action_test_support.h"

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace vc::test {

inline constexpr std::uint64_t kServedObjectId = 501;

// What the server records on a change, and on the acting clone alike: the
// object id, its time as the object's timestamp and as the time of every
// audit newer than the base.
inline void stamp_as_server(vellumcrest_object& object, std::uint32_t base_sequence, std::int64_t time)
{
    object.set_object_id(kServedObjectId);
    object.set_timestamp(static_cast<std::uint64_t>(time));
    for (const auto& audit : object.audits())
        if (audit->get_sequence_number() > base_sequence)
            audit->set_time(time);
}

struct Replicas
{
    explicit Replicas(ActionUsers& users) : users(users)
    {
        replicas["ann"] = std::make_unique<vellumcrest_object>();
        replicas["bob"] = std::make_unique<vellumcrest_object>();
    }

    vellumcrest_object& of(const std::string& name) { return *replicas.at(name); }

    // One step by the actor: the actions on a clone of its replica, the
    // change served and merged into both replicas (the actor's with the
    // synchronized sizes it uploaded). Only the actor keeps the lock token
    // its lock drew. Returns the acting clone; the served change goes to
    // `served` when asked. Throws when a merge refuses.
    std::unique_ptr<vellumcrest_object> step(const std::string& actor,
                                             const std::function<void(vellumcrest_object&)>& actions,
                                             std::unique_ptr<vellumcrest_object>* served = nullptr)
    {
        vellumcrest_object& own = of(actor);
        const std::uint32_t base = newest_sequence(own);
        auto clone = own.clone();
        actions(*clone);
        ++time;
        stamp_as_server(*clone, base, time);
        auto change = clone->get_change(base);
        for (auto& [name, replica] : replicas) {
            const bool acting = name == actor;
            auto delivered = change->clone();
            if (!acting)
                delivered->set_lock_token(0);
            bool versions_removed = false;
            const vc::Status status = replica->merge_change(users.crypto, users.users, &users.user(name),
                                                            *delivered, acting, versions_removed);
            if (!status)
                throw std::runtime_error(name + ": " + status.reason());
        }
        if (served != nullptr)
            *served = std::move(change);
        return clone;
    }

    // ann creates the object (with a first version and a lock when asked).
    void create(bool with_content)
    {
        step("ann", [&](vellumcrest_object& object) {
            auto header = object_header("object header");
            auto metadata = object_metadata("object metadata");
            auto first = object_metadata("first version");
            const vc::Status status = object.action_create(
                users.crypto, *users.ann, kKeyTimestamp, users.users, ActionUsers::two_members(), 3, &header,
                &metadata, users.unique_id("content"), 7, with_content ? &first : nullptr, false);
            if (!status)
                throw std::runtime_error(status.reason());
        });
    }

    ActionUsers& users;
    std::map<std::string, std::unique_ptr<vellumcrest_object>> replicas;
    std::int64_t time = 10000;
};

// The checks of an uploaded version's last chunk.
inline ClearBuffer check_value(const char* which, std::uint32_t version_id)
{
    return ClearBuffer((std::string(which) + " of version " + std::to_string(version_id)).c_str());
}

// Uploads the newest version in the given number of chunks of 100 bytes.
inline void upload_newest(ActionUsers& users, vellumcrest_object& object, vellumcrest_user& user, int chunks)
{
    const std::uint32_t id = object.versions().back()->get_version_id();
    for (int i = 1; i <= chunks; ++i) {
        const bool last = i == chunks;
        object.action_upload_version_chunk(
            users.crypto, user, id, last ? check_value("A", id) : ClearBuffer(),
            last ? check_value("B", id) : ClearBuffer(), 100, last, 45000.0 + i);
    }
}

} // namespace vc::test
