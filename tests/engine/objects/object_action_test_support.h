#pragma once
// Objects changed by the actions, as the database changes them, for the
// action, merge and model tests, the merge fuzz target and the merge
// benchmark: users with real keys in one session (ann and bob, their key sets
// stamped by the server before the key timestamp; carol known but never
// logged in, so without key sets; erin, whose only key set the server stamped
// after the key timestamp; dave unknown to the user source), header
// and metadata objects, a created object, and the change of a step merged
// through a stand-in server. Needs no GoogleTest.
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/objects/records/vellumcrest_global_values.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "object_test_support.h"
#include "support/key_session.h"
#include "support/serializable_test_objects.h"
#include "support/share_list_samples.h"
#include "support/test_user_source.h"
#include "support/test_users.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace vc::test {

// The server's stamp on every key set, and the key timestamp of changes.
inline constexpr std::int64_t kKeysStamped = 1000;
inline constexpr std::int64_t kKeyTimestamp = 2000;

inline vellumcrest_global_values object_header(const std::string& text)
{
    vellumcrest_global_values header;
    header.set_username(text);
    return header;
}

inline vellumcrest_user_activity object_metadata(const std::string& text)
{
    vellumcrest_user_activity metadata;
    metadata.username = "ann";
    metadata.status_text = text;
    return metadata;
}

struct ActionUsers
{
    using symmetric_key = vellumcrest_object::symmetric_key;

    ActionUsers()
    {
        ann->set_timestamp(kKeysStamped);
        bob->set_timestamp(kKeysStamped);
        users.add(*ann);
        users.add(*bob);
        users.add(*carol);
        erin->set_timestamp(kKeyTimestamp + 500);
        users.add(*erin);
    }

    vellumcrest_user& user(const std::string& name) { return name == "ann" ? *ann : *bob; }

    // ann manages, bob authors.
    static vellumcrest_object_share_list two_members(std::int32_t bob_word = vc::share_permission::kAuthor)
    {
        return make_share_list({{"ann", vc::share_permission::kManager}, {"bob", bob_word}});
    }

    vellumcrest_object_unique_id unique_id(const std::string& text)
    {
        vellumcrest_object_unique_id id;
        id.calculate(0, crypto, {text});
        return id;
    }

    // A new object by ann on a fresh object; with content it also carries a
    // lock and a first version.
    std::unique_ptr<vellumcrest_object> created(bool with_content,
                                                const vellumcrest_object_share_list& list = two_members())
    {
        auto object = std::make_unique<vellumcrest_object>();
        auto header = object_header("object header");
        auto metadata = object_metadata("object metadata");
        auto first = object_metadata("first version");
        const vc::Status status =
            object->action_create(crypto, *ann, kKeyTimestamp, users, list, 3, &header, &metadata,
                                  unique_id("content"), 7, with_content ? &first : nullptr, false);
        if (!status)
            throw std::runtime_error(status.reason());
        return object;
    }

    KeySession session;
    vellumcrest_crypto_manager& crypto = session.crypto;
    std::unique_ptr<vellumcrest_user> ann = make_user_with_keys(crypto, "ann", "ann's pass phrase");
    std::unique_ptr<vellumcrest_user> bob = make_user_with_keys(crypto, "bob", "bob's pass phrase");
    std::unique_ptr<vellumcrest_user> carol = make_user("carol");
    std::unique_ptr<vellumcrest_user> erin = make_user_with_keys(crypto, "erin", "erin's pass phrase");
    TestUserSource users;
};

// The newest audit's sequence number, the base of the next change.
inline std::uint32_t newest_sequence(const vellumcrest_object& object)
{
    return object.audits().empty() ? 0 : object.audits().back()->get_sequence_number();
}

// The object as the model compares replicas: every serialized field except
// what is local to one client (the key records and the local object key,
// the lock token, the synchronized sizes).
inline Bytes shared_state(const vellumcrest_object& object)
{
    auto copy = object.clone();
    copy->object_keys().clear();
    copy->local_object_key() = ClearBuffer();
    copy->set_local_key_index(vellumcrest_object::kNoKeyIndex);
    copy->set_lock_token(0);
    for (auto& version : copy->versions())
        version->set_synchronized_datastream_size(0);
    return serialize_to_bytes(*copy);
}

} // namespace vc::test
