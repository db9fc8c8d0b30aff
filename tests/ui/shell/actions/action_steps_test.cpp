// Where each local step goes, the private-data preparation of type 8, and
// what the session's end and Stop do to the queue.
#include "action_pump_bench.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using vc::test::ActionPumpBench;

// Selects the recorder whose call list a row is checked against. The document steps' recorder
// belongs to the bench itself, the other three to its harness.
enum class Receiver { DocumentSteps, Documents, Messages, Frame };

// Runs each row through a full enqueue and pump and compares the last call its receiver recorded.
// A new local step type needs a row here with the smallest record that the step accepts.
TEST(ActionSteps, EachLocalStepReachesItsOperation)
{
    struct Case
    {
        std::int32_t type;
        Receiver receiver;
        // The recorder's exact text, arguments included, so "EditDocumentProperties 2" also pins
        // the number handed over with the call.
        std::string call;
        // May be nullptr for a step that needs nothing beyond its type and owner; the loop tests
        // it before calling, as calling an empty std::function throws.
        std::function<void(Action&)> fill;
    };
    const auto one_id = [](Action& a) { a.object_ids = {4}; };
    const auto two_ids = [](Action& a) { a.object_ids = {4, 5}; };
    // One type can lead to different calls. Type 37 with one id and no folder gives
    // ExportDocument, while two ids, or one id with a target folder, give ExportDocuments. Types
    // 41, 46 and 45 share one operation and differ only in the number passed: 0, 1 and 2.
    const Case cases[] = {
        {32, Receiver::Frame, "Disconnect", nullptr},
        {34, Receiver::Frame, "DoUserManager", nullptr},
        {35, Receiver::DocumentSteps, "ViewDocument", one_id},
        {36, Receiver::DocumentSteps, "EditDocument", one_id},
        {37, Receiver::DocumentSteps, "ExportDocument", one_id},
        {37, Receiver::DocumentSteps, "ExportDocuments", two_ids},
        {37, Receiver::DocumentSteps, "ExportDocuments",
         [](Action& a) {
             a.object_ids = {4};
             a.target_folder = QStringLiteral("/tmp/out");
         }},
        {38, Receiver::DocumentSteps, "ArchiveDocuments", two_ids},
        {39, Receiver::Documents, "ImportFiles",
         [](Action& a) { a.file_paths = {QStringLiteral("/tmp/a")}; }},
        {40, Receiver::DocumentSteps, "WorkWithDocuments", two_ids},
        {41, Receiver::DocumentSteps, "EditDocumentProperties 0", one_id},
        {42, Receiver::DocumentSteps, "EditDocumentVersions", one_id},
        {43, Receiver::DocumentSteps, "EditDocumentShareList", two_ids},
        {45, Receiver::DocumentSteps, "EditDocumentProperties 2", one_id},
        {46, Receiver::DocumentSteps, "EditDocumentProperties 1", one_id},
        {47, Receiver::DocumentSteps, "MoveDocuments", two_ids},
        {48, Receiver::DocumentSteps, "CopyDocuments", two_ids},
        {49, Receiver::Documents, "CreateWelcomeDocument", nullptr},
        {50, Receiver::DocumentSteps, "CompareChanges", one_id},
        {51, Receiver::Documents, "EmailDocuments", two_ids},
        {52, Receiver::Documents, "CopyNextFile", [](Action& a) { a.copy_job_id = 9; }},
        {53, Receiver::Messages, "NewMessageTo", nullptr},
        {54, Receiver::Messages, "ViewMessage", one_id},
        {56, Receiver::Messages, "ForwardMessage", one_id},
        {59, Receiver::Messages, "SendWelcomeMessage", nullptr},
        {60, Receiver::Messages, "SendKeyRecoveryCompletionMessage", nullptr},
        {61, Receiver::Messages, "SendKeyRecoveryNotifications",
         [](Action& a) {
             a.account_name = QStringLiteral("bob");
             a.recovery_passphrase.Set("words");
         }},
        {62, Receiver::Messages, "SendAccountRecoveryDisclosureCompleteMessage", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // A new bench for each row keeps an earlier row's calls out of the lists, so back() can
        // only be a call made by this row.
        ActionPumpBench bench;
        auto step = ActionPumpBench::Record(c.type, 0);
        if (c.fill)
            c.fill(*step);
        // The pump takes ownership here, so the record has to be filled before this line;
        // afterwards step is null.
        bench.pump.EnqueueAction(std::move(step), true);
        bench.pump.PumpActionsMessageHandler();

        const std::vector<std::string>* calls = nullptr;
        switch (c.receiver) {
        case Receiver::DocumentSteps:
            calls = &bench.document_steps.calls();
            break;
        case Receiver::Documents:
            calls = &bench.harness.documents.calls();
            break;
        case Receiver::Messages:
            calls = &bench.harness.messages.calls();
            break;
        case Receiver::Frame:
            calls = &bench.harness.frame.calls();
            break;
        }
        // Calling back() on an empty vector is undefined, hence the fatal assertion. It leaves the
        // whole test, so later rows do not run after a failure here.
        ASSERT_FALSE(calls->empty());
        EXPECT_EQ(calls->back(), c.call);
        // A local step waits for no server answer: after a single pump it is neither queued nor
        // current. If it stayed current, the steps behind it would be held up.
        EXPECT_TRUE(bench.pump.Queue().IsEmpty());
        EXPECT_EQ(bench.pump.Queue().CurrentAction(), nullptr);
    }
}

TEST(ActionSteps, TheRecoveryPassPhraseReachesTheMessagesAreaObfuscatedAndUnchanged)
{
    ActionPumpBench bench;
    auto step = ActionPumpBench::Record(61, 0);
    step->account_name = QStringLiteral("bob");
    // The phrase has bytes above 0x7F, so a lossy text conversion on the way would make Compare
    // return something other than 0. The letter after \xB6 ends that escape only because it is no
    // hex digit; a letter from a to f there would be read as part of it.
    step->recovery_passphrase.Set("w\xC3\xB6rds \xE7\xA7\x98");
    bench.pump.EnqueueAction(std::move(step), true);
    bench.pump.PumpActionsMessageHandler();
    ASSERT_EQ(bench.harness.messages.calls().back(), "SendKeyRecoveryNotifications");
    EXPECT_EQ(bench.harness.messages.recovery_passphrase.Compare("w\xC3\xB6rds \xE7\xA7\x98"), 0);
}

TEST(ActionSteps, TheReopenedUserManagerGetsTheRefusedRecord)
{
    ActionPumpBench bench;
    std::vector<std::string> seen_users;
    QString seen_text;
    std::uint32_t seen_mode = 0;
    // The hook copies the values out while the call runs, because the test gave the record away
    // when it was queued and must not keep a reference to it.
    bench.harness.frame.user_manager = [&](Action& refused) {
        for (const auto& user : refused.users)
            seen_users.push_back(user->get_username());
        seen_text = refused.error_text;
        seen_mode = refused.new_user_email_mode;
    };
    auto step = ActionPumpBench::Record(34, 0);
    step->users.push_back(std::make_unique<vellumcrest_user>());
    step->users.back()->set_username("bob");
    step->error_text = QStringLiteral("bob exists");
    // Differs from seen_mode's starting 0, so a hook that never ran cannot pass the check below.
    step->new_user_email_mode = 2;
    bench.pump.EnqueueAction(std::move(step), true);
    bench.pump.PumpActionsMessageHandler();

    EXPECT_EQ(seen_users, std::vector<std::string>{"bob"});
    EXPECT_EQ(seen_text, "bob exists");
    EXPECT_EQ(seen_mode, 2u);
}

// Kind 1 is prepared by the documents area and kind 2 by the messages area. Each is run with
// success and failure, since only a prepared change may be sent.
TEST(ActionSteps, PrivateDataIsPreparedByTheObjectsArea)
{
    struct Case
    {
        std::int64_t kind;
        bool prepared;
    };
    for (const Case c : {Case{1, true}, Case{1, false}, Case{2, true}, Case{2, false}}) {
        // The trace number packs both fields: 11 is kind 1 prepared, 20 is kind 2 not prepared.
        SCOPED_TRACE(c.kind * 10 + c.prepared);
        ActionPumpBench bench;
        // Has to be a reference: a copy of the answers would leave the recorder's own unchanged.
        auto& answers = c.kind == 1 ? bench.harness.documents.answers : bench.harness.messages.answers;
        answers["ApplyPrivateDataChanges"] = c.prepared;
        // Only the failing case shows a prompt, so only that case lines up an answer for it.
        if (!c.prepared)
            bench.harness.prompter.Answer(PromptAnswer::Ok);
        auto change = std::make_unique<Action>();
        std::vector<std::unique_ptr<PrivateDataChange>> changes;
        changes.push_back(std::make_unique<PrivateDataChange>());
        change->SetPrivateData(0, c.kind, {3}, std::move(changes));
        bench.pump.EnqueueAction(std::move(change), true);
        bench.pump.PumpActionsMessageHandler();

        EXPECT_EQ(bench.Sent().size(), c.prepared ? 1u : 0u);
        EXPECT_EQ(bench.Prompts().size(), c.prepared ? 0u : 1u);
    }
}

TEST(ActionSteps, SessionEndEmptiesEverythingAndRefusesToSend)
{
    ActionPumpBench bench;
    // Sets up the three places that a session's end has to clear: this record is pumped and sent,
    // the next is queued but not pumped, and the last sits in the transfers under key 5.
    bench.pump.EnqueueAction(ActionPumpBench::StatusRecord(0), true);
    bench.pump.PumpActionsMessageHandler();
    bench.pump.EnqueueAction(ActionPumpBench::Record(10, 0, {1}), true);
    bench.pump.Transfers()[5] = ActionPumpBench::Record(21, 0, {1});

    bench.pump.EndSession();
    EXPECT_TRUE(bench.pump.Queue().IsEmpty());
    EXPECT_EQ(bench.pump.Queue().CurrentAction(), nullptr);
    EXPECT_TRUE(bench.pump.Transfers().empty());

    bench.harness.prompter.Answer(PromptAnswer::Ok);
    // The same record is offered twice. The refusal must leave it with the caller, because the
    // request after Start uses it again.
    std::unique_ptr<Action> late = ActionPumpBench::StatusRecord(0);
    EXPECT_FALSE(bench.pump.MakeRequest(late));
    EXPECT_EQ(bench.Prompts(),
              (std::vector<QString>{QStringLiteral("Unable to send request to server at this time.")}));

    bench.pump.Start();
    EXPECT_TRUE(bench.pump.MakeRequest(late));
    // The accepted request is still unanswered at this point, so Stop itself has to drop the
    // current action.
    bench.pump.Stop();
    EXPECT_EQ(bench.pump.Queue().CurrentAction(), nullptr);
    bench.pump.PumpActionsMessageHandler(); // stopped: nothing happens
    // The two are the status record pumped at the beginning and the late one accepted after Start.
    // The queued type 10 record and the refused attempt add nothing.
    EXPECT_EQ(bench.Sent().size(), 2u);
}

} // namespace
