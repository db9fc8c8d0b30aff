#pragma once
// Sessions logged in through one registry, for the requests on users, office
// data and share groups: alice an enabled office-level security officer with
// a key set, bob an enabled user with a key set (both records kept live, with
// their keys open in the fixture's session, as their clients hold them), and
// helpers to ask, to expect a refusal, to see what reached the others and to
// manage users as an officer's client does.
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "office_session_harness.h"
#include "server/session/office_user_rules.h"
#include "support/share_list_samples.h"
#include "support/test_front_end.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

inline constexpr std::uint32_t kUserManagerLogType = 7;

// The log of managing users as the author's client makes it: a new object
// shared as given, with a first version when its metadata is given.
inline std::unique_ptr<vellumcrest_object>
user_manager_log(vellumcrest_crypto_manager& crypto, vellumcrest_user& author,
                 vc::office::office_store& store, const share_entries& log_readers,
                 vellumcrest_serialized_object* first_version = nullptr)
{
    front::Header header("User Manager Log");
    front::Metadata metadata("log metadata");
    vellumcrest_object_unique_id no_unique_id;
    no_unique_id.reset();
    vellumcrest_object made;
    const vc::office::store_user_source users(store);
    EXPECT_TRUE(IsOk(made.action_create(crypto, author, vc::office::audit_time_now() + 60, users,
                                        make_share_list(log_readers), kUserManagerLogType, &header, &metadata,
                                        no_unique_id, kUserManagerLogType, first_version, false)));
    return made.get_change(0);
}

class UserRequestsTest : public OfficeSessionTest
{
public:
    UserRequestsTest()
    {
        alice_ = keyed_user("alice", kAlicePassphrase, true, {});
        bob_ = keyed_user("bob", kBobPassphrase, false, {});
    }

    // A user with a hashed pass phrase, security level 0 and one key set,
    // stored (replacing one of that name) and returned as stored.
    std::unique_ptr<vellumcrest_user> keyed_user(const std::string& name, const char* passphrase,
                                                 bool officer, const std::vector<std::string>& section)
    {
        auto user = make_office_user(keys_.crypto, name, passphrase);
        user->set_security_officer(officer);
        user->set_section_path(section);
        user->set_security_level(0);
        user->make_key_set(keys_.crypto, -1);
        EXPECT_TRUE(IsOk(store_->put_user(*user)));
        return user;
    }

    std::unique_ptr<vellumcrest_user> stored(const std::string& name)
    {
        std::unique_ptr<vellumcrest_user> user;
        EXPECT_TRUE(IsOk(store_->find_user(name, user)));
        return user;
    }

    // Sends the request with a new id and returns the answer of the
    // expected class (null, with a failure, for anything else).
    template <class Response> std::unique_ptr<Response> ask(connection& c, msg& request)
    {
        request.request_id = c.client->next_request_id();
        EXPECT_TRUE(c.client->send(request));
        std::unique_ptr<Response> response = c.client->receive_as<Response>();
        EXPECT_TRUE(response != nullptr) << "no answer of class " << Response::kClassTag;
        if (response != nullptr) {
            EXPECT_EQ(response->request_id, request.request_id);
        }
        return response;
    }

    // The next notice a session got from the others; null when none waits.
    std::unique_ptr<msg> notice(connection& c) { return c.client->receive(std::chrono::milliseconds(0)); }
    template <class Notice> std::unique_ptr<Notice> notice_as(connection& c)
    {
        std::unique_ptr<msg> message = notice(c);
        EXPECT_TRUE(message != nullptr) << "no notice of class " << Notice::kClassTag;
        if (message == nullptr || message->get_class_tag() != Notice::kClassTag) {
            ADD_FAILURE() << "expected notice " << Notice::kClassTag;
            return nullptr;
        }
        return std::unique_ptr<Notice>(static_cast<Notice*>(message.release()));
    }

    // --- managing users -----------------------------------------------------------
    // A new user as the user manager sends one: a public record with a full
    // name, an e-mail address and a temporary pass phrase set.
    std::unique_ptr<vellumcrest_user> new_user(const std::string& name,
                                               const std::vector<std::string>& section = {})
    {
        auto user = std::make_unique<vellumcrest_user>();
        user->set_username(name);
        user->set_officename("office");
        user->set_full_name("New User");
        user->set_email("new.user@example.com");
        user->set_enabled(true);
        user->set_section_path(section);
        EXPECT_TRUE(IsOk(user->change_passphrase(keys_.crypto, -1, 0, ObfuscatedString("temporary"))));
        return user;
    }
    // A changed user: the public copy of the stored record with a new full name.
    std::unique_ptr<vellumcrest_user> changed_user(const std::string& name, const std::string& full_name)
    {
        std::unique_ptr<vellumcrest_user> user = stored(name)->clone_public();
        user->set_full_name(full_name);
        return user;
    }

    std::unique_ptr<vellumcrest_object> log_object(vellumcrest_user& author, const share_entries& log_readers,
                                                   vellumcrest_serialized_object* first_version = nullptr)
    {
        return user_manager_log(keys_.crypto, author, *store_, log_readers, first_version);
    }

    // Managing by the author's session, with a log the author made.
    std::unique_ptr<msg_sr_manage_users> manage(connection& c, vellumcrest_user& author,
                                                std::vector<std::unique_ptr<vellumcrest_user>> users,
                                                const share_entries& log_readers)
    {
        return manage_with_log(c, std::move(users), log_object(author, log_readers));
    }
    std::unique_ptr<msg_sr_manage_users> manage_with_log(connection& c,
                                                         std::vector<std::unique_ptr<vellumcrest_user>> users,
                                                         std::unique_ptr<vellumcrest_object> log)
    {
        msg_cr_manage_users request;
        request.users = std::move(users);
        request.log_object = std::move(log);
        return ask<msg_sr_manage_users>(c, request);
    }

    std::unique_ptr<vellumcrest_user> alice_;
    std::unique_ptr<vellumcrest_user> bob_;
};

} // namespace vc::test
