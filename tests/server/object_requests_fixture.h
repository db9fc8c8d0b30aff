#pragma once
// Sessions of the user-requests fixture, with dave as a third keyed user, and
// objects as the members' clients make them: each client keeps its copy of
// the object (with the object key open for it), applies an action and sends
// the change since its newest audit.
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "server/session/office_user_rules.h"
#include "server/store/office_store.h"
#include "support/share_list_samples.h"
#include "support/test_front_end.h"
#include "user_requests_fixture.h"

#include <functional>

namespace vc::test {

inline constexpr const char* kDavePassphrase = "dave pass phrase";
inline constexpr std::uint32_t kDocumentType = 7;

class ObjectRequestsTest : public UserRequestsTest
{
public:
    ObjectRequestsTest() { dave_ = keyed_user("dave", kDavePassphrase, false, {}); }

    vellumcrest_user& user(const std::string& name)
    {
        return name == "alice" ? *alice_ : name == "bob" ? *bob_ : *dave_;
    }

    static vellumcrest_object_unique_id unique_id(vellumcrest_crypto_manager& crypto, const std::string& text)
    {
        vellumcrest_object_unique_id id;
        if (text.empty()) {
            id.reset();
            return id;
        }
        id.calculate(0, crypto, {text});
        return id;
    }

    // A new document by the author, its unique id made from `name` (none
    // when empty); the object as the create request carries it.
    std::unique_ptr<vellumcrest_object> new_document(const std::string& author, const share_entries& members,
                                                     const std::string& name = "", bool lock = false)
    {
        front::Header header("header of " + name);
        front::Metadata metadata("metadata of " + name);
        vellumcrest_object made;
        const vc::office::store_user_source users(*store_);
        EXPECT_TRUE(IsOk(made.action_create(keys_.crypto, user(author), key_time(), users,
                                            make_share_list(members), kDocumentType, &header, &metadata,
                                            unique_id(keys_.crypto, name), kDocumentType, nullptr, lock)));
        return made.get_change(0);
    }

    // The member's client copy of the stored object, its key opened.
    std::unique_ptr<vellumcrest_object> client_copy(const std::string& member, std::uint64_t object_id)
    {
        std::unique_ptr<vellumcrest_object> stored;
        EXPECT_TRUE(IsOk(store_->find_object(object_id, stored)));
        if (stored == nullptr)
            return nullptr;
        std::unique_ptr<vellumcrest_object> copy = stored->clone();
        copy->set_object_id(object_id);
        copy->set_timestamp(stored->get_timestamp());
        const vc::office::store_user_source users(*store_);
        EXPECT_TRUE(IsOk(copy->fetch_key(keys_.crypto, user(member), users, *stored)));
        return copy;
    }

    // The change an action makes on the member's copy.
    using action = std::function<void(ObjectRequestsTest&, vellumcrest_object&, vellumcrest_user&)>;
    std::unique_ptr<vellumcrest_object> change_by(const std::string& member, std::uint64_t object_id,
                                                  const action& act)
    {
        std::unique_ptr<vellumcrest_object> copy = client_copy(member, object_id);
        const std::uint32_t base = copy->audits().back()->get_sequence_number();
        act(*this, *copy, user(member));
        return copy->get_change(base);
    }

    std::unique_ptr<msg_sr_create_objects> create(connection& c,
                                                  std::vector<std::unique_ptr<vellumcrest_object>> objects,
                                                  std::vector<bool> skip = {})
    {
        msg_cr_create_objects request;
        if (skip.empty())
            skip.assign(objects.size(), false);
        request.skip_unique_id_check = skip;
        request.private_data.resize(objects.size());
        request.objects = std::move(objects);
        return ask_fresh<msg_sr_create_objects>(c, request);
    }

    // One stored document by alice with bob and dave as given; its id.
    std::uint64_t stored_document(connection& c, const share_entries& members, const std::string& name = "")
    {
        std::vector<std::unique_ptr<vellumcrest_object>> objects;
        objects.push_back(new_document("alice", members, name));
        auto response = create(c, std::move(objects));
        EXPECT_TRUE(response && response->success) << (response ? response->error_text : "");
        return response && response->success ? response->object_ids.at(0) : 0;
    }

    std::unique_ptr<msg_sr_modify_objects> modify(connection& c,
                                                  std::vector<std::unique_ptr<vellumcrest_object>> changes,
                                                  std::vector<bool> skip = {})
    {
        msg_cr_modify_objects request;
        if (skip.empty())
            skip.assign(changes.size(), false);
        request.skip_unique_id_check = skip;
        request.private_data.resize(changes.size());
        request.objects = std::move(changes);
        return ask_fresh<msg_sr_modify_objects>(c, request);
    }
    std::unique_ptr<msg_sr_modify_objects>
    modify_one(connection& c, std::unique_ptr<vellumcrest_object> change, bool skip = false)
    {
        std::vector<std::unique_ptr<vellumcrest_object>> changes;
        changes.push_back(std::move(change));
        return modify(c, std::move(changes), {skip});
    }

    // Asks after dropping the notices that wait for the session.
    template <class Response> std::unique_ptr<Response> ask_fresh(connection& c, msg& request)
    {
        while (notice(c) != nullptr) {
        }
        return ask<Response>(c, request);
    }

    // Whether a notice waits for the session (it is taken).
    bool has_notice(connection& c) { return notice(c) != nullptr; }

    static std::int64_t key_time() { return vc::office::audit_time_now() + 60; }

    // Version actions of a member's client: version 1's record (no bytes
    // yet), and new metadata for it.
    static void add_version(ObjectRequestsTest& t, vellumcrest_object& o, vellumcrest_user& u)
    {
        front::VersionMetadata metadata("first draft");
        std::uint32_t version_id = 0;
        EXPECT_TRUE(IsOk(o.action_create_version(t.keys_.crypto, u, 1, 0, &metadata, version_id)));
    }
    static void describe_version(ObjectRequestsTest& t, vellumcrest_object& o, vellumcrest_user& u)
    {
        front::VersionMetadata metadata("described");
        EXPECT_TRUE(IsOk(o.action_modify_version_metadata(t.keys_.crypto, u, {1}, {&metadata})));
    }

    std::unique_ptr<vellumcrest_user> dave_;
};

// The usual share lists.
inline share_entries alice_manages_with(std::int32_t bob, std::int32_t dave = -1)
{
    share_entries entries{{"alice", vc::share_permission::kManager}};
    if (bob >= 0)
        entries.emplace_back("bob", bob);
    if (dave >= 0)
        entries.emplace_back("dave", dave);
    return entries;
}

} // namespace vc::test
