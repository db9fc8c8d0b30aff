#pragma once
// alice's client logged in to a scripted office that also knows bob and
// carol, whose keys the test holds (made in the test's own crypto session),
// so that the test can speak for them: objects they make and change, chats
// they open and the lines they send. The fixture of the server-notification
// and chat tests.
#include "client_login_support.h"
#include "engine/objects/chat/vellumcrest_chat_session.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "engine/protocol/messages/vellumcrest_messages_chat.h"
#include "support/log_to_stderr.h"
#include "support/office_objects.h"
#include "support/test_user_source.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>

namespace vc::test {

class ClientWithOfficeMembers : public ClientOnScriptedOffice
{
protected:
    void SetUp() override
    {
        ClientOnScriptedOffice::SetUp();
        if (std::getenv("VC_DEBUG_LOG"))
            log_to_stderr();
        alice_ = office_user(keys_.crypto, "alice", 10);
        bob_ = office_user(keys_.crypto, "bob", 11);
        carol_ = office_user(keys_.crypto, "carol", 12);
        for (vellumcrest_user* user : {alice_.get(), bob_.get(), carol_.get()})
            users_.add(*user);
    }

    // Login and a synchronisation that brings the three users; the
    // notifications held back after it are released unless asked not to.
    bool log_in(bool unblock = true)
    {
        if (!(log_in_up_to_objects() && answer_complete<msg_cr_sync_objects, msg_sr_sync_objects>() &&
              answer_complete<msg_cr_sync_object_private_data, msg_sr_sync_object_private_data>() &&
              target_.wait_for(0x0f)))
            return false;
        if (unblock)
            client_.unblock_notifications();
        target_.clear();
        return true;
    }

    // Login and the users synchronisation: the client has asked for the
    // changed objects.
    bool log_in_up_to_objects()
    {
        msg_sr_sync_users users;
        users.success = true;
        users.complete = true;
        users.users.push_back(alice_->clone());
        users.users.push_back(bob_->clone_public());
        users.users.push_back(carol_->clone_public());
        return start() && office_->login(77) && office_->answer<msg_cr_sync_users>(users) != nullptr;
    }

    vellumcrest_user& member(const std::string& name)
    {
        return name == "alice" ? *alice_ : name == "bob" ? *bob_ : *carol_;
    }

    // Sends the notification with its id and waits until the client has
    // handled it: a later activity notice (a marker id of its own) has been
    // posted.
    static constexpr std::int32_t kMarkers = 1000000;
    void deliver(msg& notification, std::int32_t id)
    {
        notification.request_id = id;
        ASSERT_TRUE(office_->send(notification));
        msg_sn_user_activity marker;
        marker.request_id = ++last_marker_;
        marker.activity = std::make_unique<vellumcrest_user_activity>();
        marker.activity->username = "marker";
        ASSERT_TRUE(office_->send(marker));
        ASSERT_TRUE(wait_for_event(0x22, last_marker_).code == 0x22);
    }

    // Whether an event of the code with argument a was posted (no waiting:
    // deliver has seen the client handle the notification).
    bool posted(std::int32_t code, std::int32_t a) const
    {
        for (const front::Event& e : target_.events())
            if (e.code == code && e.a == a)
                return true;
        return false;
    }
    // The events without byte counts, progress and the marker's.
    std::vector<front::Event> notices() const
    {
        std::vector<front::Event> out;
        for (const front::Event& e : target_.events())
            if (e.code != 0x2e && e.code != 0x2f && e.code != 0x30 && !(e.code == 0x22 && e.a > kMarkers))
                out.push_back(e);
        return out;
    }
    std::unique_ptr<vellumcrest_client_notification_data> notification_data(const front::Event& event)
    {
        std::unique_ptr<vellumcrest_client_notification_data> data;
        EXPECT_TRUE(client_.pop_notification_data(event.b, data));
        return data;
    }

    // An object the member made, shared with the readers, as the server sends it.
    std::unique_ptr<vellumcrest_object> object_of(const std::string& author, std::uint64_t id,
                                                  std::uint64_t timestamp,
                                                  const std::vector<std::string>& readers = {"alice"})
    {
        return make_office_object(keys_.crypto, member(author), users_, readers, id, timestamp,
                                  "object " + std::to_string(id));
    }
    // The change act makes on the full object, stamped by the server.
    std::unique_ptr<vellumcrest_object> change_of(vellumcrest_object& full, std::uint64_t timestamp,
                                                  const std::function<void(vellumcrest_object&)>& act)
    {
        auto change = served_after(full, timestamp, act)->get_change(newest_audit(full));
        change->set_lock_token(0);
        return change;
    }
    // The whole object after act, as the office serves it once the change
    // is stored.
    std::unique_ptr<vellumcrest_object> served_after(vellumcrest_object& full, std::uint64_t timestamp,
                                                     const std::function<void(vellumcrest_object&)>& act)
    {
        const std::uint32_t base = newest_audit(full);
        auto copy = full.clone();
        act(*copy);
        copy->set_timestamp(timestamp);
        for (const auto& audit : copy->audits())
            if (audit->get_sequence_number() > base)
                audit->set_time(static_cast<std::int64_t>(timestamp));
        copy->set_lock_token(0);
        return copy;
    }
    static std::uint32_t newest_audit(vellumcrest_object& object)
    {
        std::uint32_t newest = 0;
        for (const auto& audit : object.audits())
            newest = std::max(newest, audit->get_sequence_number());
        return newest;
    }

    // A chat the member opens with the participants, as the server relays
    // it (chat id set); the member's copy keeps the chat key for its lines.
    std::unique_ptr<vellumcrest_chat_session>
    open_chat_as(const std::string& opener, const std::vector<std::string>& names, std::uint64_t chat_id)
    {
        auto session = std::make_unique<vellumcrest_chat_session>();
        EXPECT_TRUE(
            session->set_shared_key(keys_.crypto, member(opener), names, kOfficeKeyTimestamp, users_));
        session->set_session_value(chat_id);
        return session;
    }
    // The member opens the chat and the office relays it to alice as
    // notification id; the member's copy (with the chat key) comes back.
    std::unique_ptr<vellumcrest_chat_session> relay_open_chat(const std::string& opener,
                                                              const std::vector<std::string>& names,
                                                              std::uint64_t chat_id, std::int32_t id)
    {
        msg_sn_open_chat notice;
        notice.session = open_chat_as(opener, names, chat_id);
        deliver(notice, id);
        return std::move(notice.session);
    }
    // A line of the sender in the chat, as the office relays it.
    void relay_line(vellumcrest_chat_session& chat, const std::string& sender, const std::string& text,
                    std::int32_t id)
    {
        msg_sn_chat_message line;
        line.sender = sender;
        line.chat_id = chat.get_session_value();
        front::ChatLine object(text);
        EXPECT_TRUE(chat.set_object_with_key(keys_.crypto, &object, line.message));
        deliver(line, id);
    }

    std::unique_ptr<vellumcrest_user> alice_;
    std::unique_ptr<vellumcrest_user> bob_;
    std::unique_ptr<vellumcrest_user> carol_;
    TestUserSource users_;
    std::int32_t last_marker_ = kMarkers;
};

} // namespace vc::test
