// The message classes through the real engines and the stand-in office,
// each engine given the program's own callbacks: a message bob's engine
// creates for alice arrives with its header, body and alice's default
// private data, and alice's messages state stores and reads back through
// her engine; an officer's user-manager change creates its log message.
#include "end_to_end/end_to_end_support.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/messages/state/msg_state.h"
#include "ui/security/office_options.h"
#include "ui/shell/central/engine_callbacks.h"
#include "ui/shell/engine/client_engine.h"
#include "ui/shell/frame/frame_over_office.h"

#include "support/shell/fake_platform.h"

#include "engine/objects/snapshots/vellumcrest_object_info.h"

#include <gtest/gtest.h>

#include <thread>

namespace vc::test::message_objects_over_office_test {
namespace {

// Takes messages through engines that are logged in to the fixture's office and checks what can be
// read back. Each test follows one object id: it logs in, queues a request, waits for the answer
// with that request's id, takes the new object's id from the answer and asks an engine for its
// parts. The parts come back as base class pointers, so a dynamic_cast also checks that the right
// class was built, and a null result stops the test before it is used. The first test goes on to
// use the same id in a saved reply.
constexpr std::uint32_t kMessageKind = 2;

// ProgramEngine() gives engines that build the program's own classes.
class MessageObjectsOverOffice : public FrameOverOffice
{
};

TEST_F(MessageObjectsOverOffice, AMessageFromBobArrivesAtAliceFieldForField)
{
    Engine& bob = ProgramEngine();
    ASSERT_TRUE(bob.login(port(), "bob"));
    bob.client.unblock_notifications();

    VellumcrestMessage header;
    header.Subject = "Figures";
    header.Sender = "bob";
    header.Recipients = {"alice"};
    header.ReferenceChain = {17};
    VellumcrestMessageMetadata body;
    body.Text = "The totals are final.";
    body.ReceiptRequested = true;
    vellumcrest_client::create_parameters parameters(1);
    auto& p = parameters[0];
    p.user_directory_timestamp = kOfficeKeyTimestamp;
    p.object_kind = kMessageKind;
    // Only the addresses of header and body are put in the parameters, so both locals have to stay
    // alive while the request is being made.
    p.header = &header;
    p.metadata = &body;
    p.unique_id.reset();
    // Who may read is given here, apart from header.Recipients, which is only text inside the
    // message. Nothing in this test derives one from the other, so alice has to be named in both.
    p.share_list = make_share_list({{"bob", 4095}, {"alice", 1}});
    std::int32_t id = -1;
    ASSERT_TRUE(bob.client.enqueue_create_objects(parameters, id));
    // The id filled in by the enqueue call picks out this request's answer. The result is tested
    // before it is dereferenced, because the wait can end without one.
    const auto created = wait_request_event(bob, 0x11, id);
    ASSERT_TRUE(created);
    ASSERT_EQ(created->object_ids.size(), 1u);
    const std::int64_t message_id = created->object_ids[0];
    // bob is finished before alice logs in; only message_id is carried over from his half of the
    // test.
    bob.end();

    Engine& alice = ProgramEngine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.client.unblock_notifications();
    vellumcrest_object_info info;
    // The flags are combined so that a single call fills info with all three parts checked below.
    ASSERT_TRUE(alice.client.get_object_info(message_id,
                                             vellumcrest_object_info::kHeaderObject |
                                                 vellumcrest_object_info::kMetadataObject |
                                                 vellumcrest_object_info::kPrivateData,
                                             info));
    EXPECT_EQ(info.object_type, kMessageKind);
    // The pointer is borrowed from info, so it must not be used after info is gone or filled
    // again. The same holds for the body and the private data.
    const auto* read_header = dynamic_cast<const VellumcrestMessage*>(info.get_header_object());
    ASSERT_NE(read_header, nullptr);
    EXPECT_EQ(read_header->Subject.view(), "Figures");
    EXPECT_EQ(read_header->Sender.view(), "bob");
    EXPECT_EQ(PlainTexts(read_header->Recipients), std::vector<std::string>{"alice"});
    // bob's side never set this field, so what arrives is the class default.
    EXPECT_FALSE(read_header->HasAttachments);
    EXPECT_EQ(read_header->ReferenceChain, ObjectIdList{17});
    const auto* read_body = dynamic_cast<const VellumcrestMessageMetadata*>(info.get_metadata_object());
    ASSERT_NE(read_body, nullptr);
    EXPECT_EQ(read_body->Text.view(), "The totals are final.");
    EXPECT_TRUE(read_body->ReceiptRequested);
    const auto* data = dynamic_cast<const VellumcrestMessagePrivateData*>(info.get_private_data_object());
    ASSERT_NE(data, nullptr) << "alice has stored none: the default";
    // The default is not all zeros: Unread starts out true, while the other marks start out false.
    EXPECT_TRUE(data->Unread);
    EXPECT_EQ(data->Flag, 0u);
    EXPECT_TRUE(data->FlagText.empty());
    EXPECT_FALSE(data->Replied || data->Forwarded || data->MarkedForDeletion || data->ReceiptHandled);

    // alice's messages state goes to her local database and reads back as
    // the same class.
    vc::shell::ClientEngine port(alice.client);
    WaitCounter waits;
    CMsgState state;
    // This is the state's only link to alice's engine, so it has to come before Store(). The local
    // named port also hides the fixture's port() from here on, so any further login belongs above
    // it.
    state.SetSessionInfo({port, waits});
    auto saved = std::make_unique<ComposeMsgInfo>();
    // The chain is built as for a reply: the original's own chain, {17}, followed by the id of the
    // message being answered.
    saved->Set(ComposeMsgInfo::kReply, "Re: Figures", message_id, false, {"bob"}, "Thanks.",
               {17, message_id});
    // The state takes ownership and saved is null afterwards, so the record can only be reached
    // through the state.
    state.GetSavedComposeRecords().push_back(std::move(saved));
    state.SetCurrentFilter(205);
    state.Store();
    EXPECT_FALSE(state.IsStoreOwed());
    std::unique_ptr<vellumcrest_serialized_object> retrieved;
    std::string error;
    // Reading goes straight to the engine instead of through state, so the values checked below
    // come from the store and not from the object still in memory.
    ASSERT_TRUE(
        alice.client.get_local_persistent_state(CMsgState::kStateKind, retrieved, nullptr, nullptr, 0, error))
        << error;
    const auto* read_state = dynamic_cast<const CMsgState*>(retrieved.get());
    ASSERT_NE(read_state, nullptr);
    EXPECT_EQ(read_state->GetCurrentFilter(), 205u);
    ASSERT_EQ(read_state->GetSavedComposeRecords().size(), 1u);
    EXPECT_EQ(read_state->GetSavedComposeRecords()[0]->Text.view(), "Thanks.");
    EXPECT_EQ(read_state->GetSavedComposeRecords()[0]->ReferenceChain, (ObjectIdList{17, message_id}));
}

TEST_F(MessageObjectsOverOffice, AnOfficersUserManagerChangeCreatesItsLogMessage)
{
    // olga as the office makes her: officer, no security level, no keys.
    add_new_officer("olga");

    Engine& olga = ProgramEngine();
    ASSERT_TRUE(olga.login(port(), "olga"));
    olga.client.unblock_notifications();
    // Her first login: security level, key set and the office policy.
    std::unique_ptr<vellumcrest_user> record;
    // The one record fetched here is passed to all three calls that follow, ending with the
    // request that goes to the office with the policy.
    ASSERT_TRUE(olga.client.get_current_user(record));
    ASSERT_TRUE(olga.client.make_user_key_set(*record, 0, -1));
    ASSERT_TRUE(olga.client.set_user_passphrase(*record, -1, ClearBuffer(),
                                                ObfuscatedString("olga's own pass phrase")));
    COfficeOptions policy;
    std::int32_t id = -1;
    ASSERT_TRUE(olga.client.request_modify_current_user_and_office_data(*record, 0, policy, id));
    // The answer is awaited before going on, as id is used again for the user change below.
    ASSERT_EQ(answer_to(olga, id).code, 0x11);

    vellumcrest_client::user_records users;
    std::unique_ptr<vellumcrest_user> bob;
    ASSERT_TRUE(olga.client.get_local_user_info("bob", bob));
    bob->set_description("moved to sales");
    // The changed description and the kind of change are set separately; the log text checked at
    // the end reports a modified user.
    bob->management_state = vellumcrest_user::kModified;
    users.push_back(std::move(bob));
    std::vector<ObfuscatedString> passphrases;
    ASSERT_TRUE(olga.client.enqueue_manage_users(users, &passphrases, id));
    const front::Event answer = answer_to(olga, id);
    ASSERT_EQ(answer.code, 0x11);
    std::unique_ptr<vellumcrest_client_request_data> data;
    // The answer event does not hold the log message's id itself. Its b value is the key to the
    // request's data, which carries the id.
    ASSERT_TRUE(olga.client.pop_request_data(answer.b, data));
    ASSERT_NE(data->object_id, 0);

    vellumcrest_object_info info;
    ASSERT_TRUE(olga.client.get_object_info(
        data->object_id, vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kMetadataObject,
        info));
    EXPECT_EQ(info.object_type, kMessageKind);
    const auto* log = dynamic_cast<const VellumcrestMessage*>(info.get_header_object());
    ASSERT_NE(log, nullptr);
    // The prefix is 24 characters long, trailing space included. The time after it differs from
    // run to run, so only its length is checked, giving 43 characters in all.
    EXPECT_EQ(log->Subject.view().substr(0, 24), "User Manager Log (olga) ");
    EXPECT_EQ(log->Subject.size(), 24u + 19u) << log->Subject.str(); // "YYYY-MM-DD hh:mm:ss"
    EXPECT_EQ(log->Sender.view(), "olga");
    EXPECT_EQ(PlainTexts(log->Recipients), std::vector<std::string>{"olga"});
    const auto* body = dynamic_cast<const VellumcrestMessageMetadata*>(info.get_metadata_object());
    // Searching for the entry, not comparing the whole text, leaves the log free to hold other
    // lines around it.
    ASSERT_NE(body, nullptr);
    EXPECT_NE(body->Text.view().find("Modified User\r\nUsername:               bob\r\n"),
              std::string_view::npos)
        << body->Text.str();
}

} // namespace
} // namespace vc::test::message_objects_over_office_test
