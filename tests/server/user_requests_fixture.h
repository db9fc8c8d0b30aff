#pragma once
// Sessions logged in through one registry, for the requests on users, office
// data and share groups: alice an enabled office-level security officer with
// a key set, bob an enabled user with a key set (both records kept live, with
// their keys open in the fixture's session, as their clients hold them), and
// helpers to ask, to expect a refusal and to see what reached the others.
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "office_session_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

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

    std::unique_ptr<vellumcrest_user> alice_;
    std::unique_ptr<vellumcrest_user> bob_;
};

} // namespace vc::test
