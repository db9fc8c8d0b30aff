// The send path of compose windows on the shell harness: the real windows
// and controller, a fake engine with a small office, and a key-signing
// dialog that does what each case scripts.
#include "../compose/compose_office.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "msg_interface_fixture.h"
#include "support/log_capture.h"
#include "support/shell/fake_dialogs.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/secure_input/no_key_log_edit.h"
#include "ui/messages/model/message_private_data_changes.h"
#include "ui/messages/window/msg_child_view.h"
#include "ui/messages/window/msg_dlg_bar.h"
#include "ui/messages/window/msg_main_frame.h"
#include "ui/messages/window/recipient_edit.h"
#include "ui/shell/actions/action_types.h"
#include "ui/shell/ports/port_results.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>

#include <set>

namespace vc::test::msg_interface_fixture {
namespace {

// What the key-signing dialog does when it opens: sign one key, take users
// off the list, and answer.
struct SigningScript
{
    // The defaults describe a dialog answered with OK that signs one key and removes nobody, so a
    // case with an empty script still gets one signature whenever the dialog opens.
    int result = vc::shell::kResultOk;
    std::vector<std::string> remove;
    bool sign = true;
};

// Counts its openings and remembers whether removal was offered. Neither is reset here: a test
// that reuses the fixture for several cases sets opened back to 0 itself.
class ScriptedKeySigning : public FakeSecurityDialogs
{
public:
    // Both results go back through the references: removals change the caller's share list in
    // place, and the signature is appended to whatever the caller's vector already holds.
    int KeySigningOnDemand(const vellumcrest_user_info&, vellumcrest_object_share_list& share_list,
                           bool removal_allowed, vc::shell::KeySignatures& signatures, QWidget*) override
    {
        ++opened;
        removal_offered = removal_allowed;
        // With any other result the list and the signatures stay untouched, even if the script
        // says sign. The cancelled and killed cases rely on this: both leave sign at true and
        // still expect nothing kept.
        if (script.result == vc::shell::kResultOk) {
            for (const std::string& name : script.remove)
                share_list.remove(name);
            if (script.sign)
                signatures.push_back(std::make_unique<vellumcrest_user_key_signature>());
        }
        return script.result;
    }
    SigningScript script;
    int opened = 0;
    bool removal_offered = false;
};

// One balloon as shown to the user. The field is stored as a control id and not as a widget, so a
// record can be compared without the window it came from.
struct Balloon
{
    int field;
    QString title;
    QString text;
};

class MsgComposeTest : public ::testing::Test, public MsgInterfaceFixture
{
public:
    // Every office window needs a users snapshot, so that query is scripted before any test body
    // runs. Tests that want the no-snapshot path clear local_users_info afterwards.
    MsgComposeTest()
    {
        harness.engine.script.local_users_info = [] { return compose_office::OfficeUsers(); };
        harness.engine.script.local_share_groups = [] {
            return std::make_unique<vellumcrest_share_groups>();
        };
        msg.SetComposeFrameFactory(MakeMsgMainFrameFactory(services));
    }
    // The body runs before the members are destroyed, so windows closed by Stop and waiting for a
    // deferred delete go while the services, balloons and signing dialog they use still exist.
    // Stop is skipped for a test that never got a state object.
    ~MsgComposeTest() override
    {
        if (msg.HasStateObject())
            msg.Stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The balloon callback in services captures this, so a copied fixture would go on recording
    // into the balloons of the first one.
    MsgComposeTest(const MsgComposeTest&) = delete;
    MsgComposeTest& operator=(const MsgComposeTest&) = delete;

    // The controller started and the central interface's queue taking actions.
    bool Begin(const std::map<std::int64_t, MsgSpec>& messages)
    {
        // The central queue is started only after the messages are in place; if StartWith fails,
        // Start is not called and the test's assertion on Begin stops it.
        return StartWith(messages) && central->Start({});
    }
    // A new compose window, filled as the user would.
    CMsgMainFrame* Compose(const QString& recipients, const QString& subject, const QString& text = "Totals.",
                           std::int32_t kind = ComposeMsgInfo::kNew, std::int64_t source = 0)
    {
        // Only the kind and the source message travel in the content. Recipients, subject and text
        // are put into the controls once the window is open, as typing would do.
        ComposeMsgInfo content;
        content.Set(kind, {}, source, false, {}, {}, {});
        msg.CreateNewMessage(content);
        // The newest window: the one just opened.
        CMsgMainFrame* window = nullptr;
        // CreateNewMessage's result is not used, so the window is found by its number: with frames
        // 3 and 5 open, 5 is taken. Frames of other types are passed over, and the result is null
        // when no compose window is open.
        msg.GetStateObject().ForEachFrame([&window](MsgFrameWindow* frame) {
            auto* const candidate = dynamic_cast<CMsgMainFrame*>(frame);
            if (candidate != nullptr &&
                (window == nullptr || candidate->GetFrameNumber() > window->GetFrameNumber()))
                window = candidate;
        });
        if (window != nullptr) {
            window->Bar()->Recipients()->setText(recipients);
            window->Bar()->Subject()->setText(subject);
            window->Body()->SetText(text);
        }
        return window;
    }
    // The open compose windows by subject: recipients, text, and whether
    // they are sending.
    struct Shown
    {
        std::string recipients;
        std::string text;
        bool sending = false;
        // Lets a whole map of windows be compared in one EXPECT_EQ, so a window too many fails a
        // test just as a wrong text does.
        bool operator==(const Shown&) const = default;
    };
    std::map<std::string, Shown> OpenWindows()
    {
        // The subject is the key, so two open windows with the same subject would leave one entry.
        // Tests that use this give each window its own subject; an empty one counts as a key too.
        std::map<std::string, Shown> shown;
        msg.GetStateObject().ForEachFrame([&shown](MsgFrameWindow* frame) {
            if (auto* window = dynamic_cast<CMsgMainFrame*>(frame); window != nullptr)
                shown[window->Bar()->Subject()->text().toStdString()] = {
                    window->Bar()->Recipients()->text().toStdString(),
                    window->Body()->GetText().toStdString(), window->IsSending()};
        });
        return shown;
    }
    // The event loop's next turn, as far as the state's asked-for store goes.
    static void Turn() { QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall); }
    // The next login, starting on what the state stored last.
    bool NextLogin()
    {
        // The order matters: the old session stops and its windows are really deleted before the
        // new one starts, so none of them can be mistaken for a reopened one. Restoring comes
        // last, as it needs a started controller, and is skipped if the start fails.
        msg.Stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return msg.Start({}) && msg.RestoreComposeMessages();
    }
    const vc::shell::ActionQueue& Queue() { return central->Pump().Queue(); }
    std::vector<std::int32_t> QueuedTypes()
    {
        // A copy of the types in queue order; the queue itself is only read, so a test can still
        // look at the actions afterwards.
        std::vector<std::int32_t> types;
        for (std::size_t index = 0; index < Queue().Count(); ++index)
            types.push_back(Queue().At(index).type);
        return types;
    }
    // The queued actions, taken out in order.
    std::vector<std::unique_ptr<Action>> TakeQueued()
    {
        // Ownership passes to the caller. A test that ignores the result destroys the actions
        // without running them, which leaves the window waiting for an answer that never comes.
        std::vector<std::unique_ptr<Action>> taken;
        while (!Queue().IsEmpty())
            taken.push_back(central->Pump().Queue().RemoveHead());
        return taken;
    }

    // The order of these members matters: services is built from signing and its callback writes
    // to balloons, so both are declared first and outlive it.
    ScriptedKeySigning signing;
    std::vector<Balloon> balloons;
    ComposeServices services{harness.prompter,
                             signing,
                             [] { return compose_office::kKeyExpiryMonths; },
                             [] { return true; },
                             [] { return false; },
                             [this](QWidget* field, const QString& title, const QString& text) {
                                 // The id is read while the field is still there; the title and
                                 // text are copied.
                                 balloons.push_back({ControlIdOf(field), title, text});
                             }};
};

// The lock is reported with a prompt, not a balloon, and the attempt ends there: nothing is queued
// and the record is not marked as sent.
TEST_F(MsgComposeTest, ASendWhileLockedOnlySaysSo)
{
    ASSERT_TRUE(Begin({}));
    CMsgMainFrame* window = Compose("bob", "Figures");
    ASSERT_NE(window, nullptr);
    window->SetLockout(true);
    // The answer has to be lined up before ValidateAndSend, because the prompt is asked inside
    // that call.
    harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(window->Bar()->Recipients()->isEnabled());
    window->ValidateAndSend();
    ASSERT_EQ(harness.prompter.asked().size(), 1u);
    EXPECT_EQ(harness.prompter.asked()[0].text, "You cannot send a message while your session is locked.");
    EXPECT_EQ(harness.prompter.asked()[0].caption, "Vellumcrest - Message");
    EXPECT_TRUE(Queue().IsEmpty());
    EXPECT_FALSE(window->FrameInfo().Sent);
}

// Each case gets past the earlier checks and stops at a different point, with exactly one balloon,
// an empty queue and a window that can still be edited.
TEST_F(MsgComposeTest, TheChecksStopASendWithTheirBalloon)
{
    struct Case
    {
        const char* what;
        QString recipients;
        QString subject;
        SigningScript signing;
        Balloon balloon;
    };
    // " ; " holds a separator but no name, so it counts as no recipient. In "bob; zed" only zed is
    // listed, as bob is known. For carol the check has to be made again after the dialog: removing
    // her empties a list that was valid when it opened, and the same balloon as for no recipient
    // appears.
    const Case cases[] = {
        {"no recipient",
         " ; ",
         "Figures",
         {},
         {1052, "Invalid Recipients", "You must specify at least one recipient"}},
        {"an unknown name",
         "bob; zed",
         "Figures",
         {},
         {1052, "Invalid Recipients",
          "The following username is not valid:\n\nzed\n\nNote that you must use semi-colons or commas to "
          "separate "
          "names."}},
        {"every recipient removed in the key signing",
         "carol",
         "Figures",
         {vc::shell::kResultOk, {"carol"}, false},
         {1052, "Invalid Recipients", "You must specify at least one recipient"}},
        {"no subject", "bob", "", {}, {1062, "Invalid Subject", "You must enter a subject for the message"}},
    };
    ASSERT_TRUE(Begin({}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one session, so what the last one recorded is cleared; otherwise the
        // count of one balloon would fail from the second case on.
        balloons.clear();
        signing.script = c.signing;
        CMsgMainFrame* window = Compose(c.recipients, c.subject);
        ASSERT_NE(window, nullptr);
        window->ValidateAndSend();
        ASSERT_EQ(balloons.size(), 1u);
        EXPECT_EQ(balloons[0].field, c.balloon.field);
        EXPECT_EQ(balloons[0].title, c.balloon.title);
        EXPECT_EQ(balloons[0].text, c.balloon.text);
        EXPECT_TRUE(Queue().IsEmpty());
        EXPECT_FALSE(window->IsSending());
        window->DestroyFrame();
    }
}

// Of the two recipients carol is the one whose key is not trusted, so the dialog opens once for
// each attempt. Its answer decides whether the send stops, goes on with signatures, or goes on
// with fewer recipients.
TEST_F(MsgComposeTest, TheKeySigningStepForUntrustedRecipients)
{
    struct Case
    {
        const char* what;
        SigningScript script;
        // The action types in order: 5 carries the key signatures and 9 creates the message. An
        // empty list means the attempt stopped, and start_text is then not looked at.
        std::vector<std::int32_t> queued;
        QString start_text;
    };
    // The names are typed as "carol; bob" but the start text reads "bob; carol", so it comes from
    // the sorted list and not from the field. With carol removed it names bob alone, and without a
    // new signature no action 5 is queued.
    const Case cases[] = {
        {"closed with the session", {vc::shell::kResultKilled, {}, true}, {}, {}},
        {"cancelled", {vc::shell::kResultCancel, {}, true}, {}, {}},
        {"signed: recipients in sorted order",
         {vc::shell::kResultOk, {}, true},
         {5, 9},
         "Sending message to bob; carol..."},
        {"carol removed, nothing signed",
         {vc::shell::kResultOk, {"carol"}, false},
         {9},
         "Sending message to bob..."},
    };
    ASSERT_TRUE(Begin({}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signing.script = c.script;
        signing.opened = 0;
        CMsgMainFrame* window = Compose("carol; bob", "Figures");
        ASSERT_NE(window, nullptr);
        window->ValidateAndSend();
        EXPECT_EQ(signing.opened, 1);
        EXPECT_TRUE(signing.removal_offered);
        EXPECT_EQ(QueuedTypes(), c.queued);
        // The window counts as sending exactly when something was queued; a stopped attempt must
        // leave it open for editing.
        EXPECT_EQ(window->IsSending(), !c.queued.empty());
        // The create action is the last one in these cases: index 1 for {5, 9} and index 0 for
        // {9}.
        if (c.queued.empty())
            EXPECT_TRUE(window->FrameInfo().KeySignings.empty()) << "nothing kept of a stopped attempt";
        else
            EXPECT_EQ(Queue().At(c.queued.size() - 1).start_text, c.start_text);
        // The next case compares the whole queue, so nothing may be left in it.
        TakeQueued();
        window->DestroyFrame();
    }
}

// The subject is checked after the key signing, so an attempt can fail with a signature already
// made. That signature stays in the window's record until a send gets through, and is not lost.
TEST_F(MsgComposeTest, SignaturesMadeBeforeAMissingSubjectGoAheadOfTheNextSend)
{
    ASSERT_TRUE(Begin({}));
    CMsgMainFrame* window = Compose("carol", "");
    ASSERT_NE(window, nullptr);
    signing.script = {vc::shell::kResultOk, {}, true};
    window->ValidateAndSend();
    EXPECT_TRUE(Queue().IsEmpty());
    // Unlike a cancelled dialog, an attempt stopped by the missing subject keeps what was signed.
    EXPECT_EQ(window->FrameInfo().KeySignings.size(), 1u);

    window->Bar()->Subject()->setText("Figures");
    window->Bar()->Receipt()->setChecked(true);
    // carol is still untrusted in the window's snapshot: the dialog opens
    // again and its new signature joins the kept one.
    window->ValidateAndSend();
    // Both signatures, one from each attempt, go in a single action 5, which stands ahead of the
    // create.
    ASSERT_EQ(QueuedTypes(), (std::vector<std::int32_t>{5, 9}));
    const Action& signatures = Queue().At(0);
    const Action& create = Queue().At(1);
    EXPECT_EQ(signatures.key_signatures.size(), 2u);
    EXPECT_EQ(signatures.start_text, "Updating key signatures...");
    EXPECT_EQ(signatures.completion_text, "Key signatures updated");
    // The frame number and the shared owner id tie both actions to this window. The check against
    // 0 is needed because two unset ids would also be equal.
    EXPECT_EQ(signatures.area_value, window->GetFrameNumber());
    EXPECT_EQ(signatures.owner_id, create.owner_id);
    EXPECT_NE(create.owner_id, 0u);
    // The signatures have moved into the action; left in the record, they would be queued again by
    // a later send.
    EXPECT_TRUE(window->FrameInfo().KeySignings.empty());

    EXPECT_EQ(create.object_kind, 2);
    EXPECT_EQ(create.area_value, window->GetFrameNumber());
    EXPECT_EQ(create.completion_text, "Message sent");
    // The flag is what makes a new message get selected on success, so a composed message goes out
    // without it.
    EXPECT_FALSE(create.message_flag);
    ASSERT_EQ(create.create_parameters.size(), 1u);
    // The message is split in two: subject, sender and recipients are in the header, while the
    // text and the receipt request are in the metadata.
    const CreateObjectEntry& entry = create.create_parameters[0];
    const auto* header = dynamic_cast<const VellumcrestMessage*>(entry.header.get());
    const auto* body = dynamic_cast<const VellumcrestMessageMetadata*>(entry.metadata.get());
    ASSERT_NE(header, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(header->Subject.view(), "Figures");
    EXPECT_EQ(header->Sender.view(), "alice");
    EXPECT_EQ(header->GetRecipientsText(), "carol");
    EXPECT_EQ(body->Text.view(), "Totals.");
    EXPECT_TRUE(body->ReceiptRequested);
    // The same variable takes both answers, so each value is checked before the next call. The
    // recipient gets 1 and the sender, who is not among the typed names, is added with 4095.
    std::int32_t word = 0;
    EXPECT_TRUE(entry.fields.share_list.get_permissions("carol", word));
    EXPECT_EQ(word, 1);
    EXPECT_TRUE(entry.fields.share_list.get_permissions("alice", word));
    EXPECT_EQ(word, 4095);
    // The timestamp comes from the snapshot the window was opened with, the same one its
    // recipients were checked against.
    EXPECT_EQ(entry.fields.user_directory_timestamp, window->FrameInfo().Users->get_newest_user_timestamp());
    // The pump is woken by a posted message, so the events have to run before the recorded
    // messages can show it.
    QCoreApplication::processEvents();
    const auto& posted = harness.window.messages();
    EXPECT_TRUE(std::any_of(posted.begin(), posted.end(), [](const auto& message) {
        return message.number == vc::shell::ActionPump::kPumpActionsMessage;
    })) << "the pump was posted";
}

// alice is the sender and is also typed twice. The share list still holds one entry, and it has
// the sender's 4095, not the recipient's 1. The start text keeps both names and turns the comma
// into a semicolon.
TEST_F(MsgComposeTest, AMessageToOneselfIsSharedOnceWithEveryRight)
{
    ASSERT_TRUE(Begin({}));
    CMsgMainFrame* window = Compose("alice, alice", "Note to self");
    ASSERT_NE(window, nullptr);
    window->ValidateAndSend();
    ASSERT_EQ(QueuedTypes(), (std::vector<std::int32_t>{9}));
    const vellumcrest_object_share_list& list = Queue().At(0).create_parameters[0].fields.share_list;
    ASSERT_EQ(list.get_entry_count(), 1);
    EXPECT_EQ(list.get_entry(0).get_name(), "alice");
    EXPECT_EQ(list.get_entry(0).get_permissions(), 4095);
    EXPECT_EQ(Queue().At(0).start_text, "Sending message to alice; alice...");
}

// A source is marked with a second action, type 8, behind the create. It is left out when the mark
// is already there or when the source can no longer be read.
TEST_F(MsgComposeTest, AReplyOrForwardMarksItsSourceOnlyWhenNotMarkedYet)
{
    struct Case
    {
        const char* what;
        std::int32_t kind;
        std::int64_t source;
        std::vector<std::int32_t> queued;
        std::uint32_t mask;
    };
    // Message 1 is forwarded but not replied to, and message 2 the other way round, so each serves
    // once as a source to mark and once as one already marked. The mask is read only for cases
    // with two actions.
    const Case cases[] = {
        {"a reply", ComposeMsgInfo::kReply, 1, {9, 8}, VellumcrestMessagePrivateDataChanges::kReplied},
        {"a reply to a replied message", ComposeMsgInfo::kReply, 2, {9}, 0},
        {"a forward", ComposeMsgInfo::kForward, 2, {9, 8}, VellumcrestMessagePrivateDataChanges::kForwarded},
        {"a forward of a forwarded message", ComposeMsgInfo::kForward, 1, {9}, 0},
        {"the source vanished", ComposeMsgInfo::kReply, 3, {9}, 0},
    };
    ASSERT_TRUE(Begin({{1, MsgSpec{}}, {2, MsgSpec{}}, {3, MsgSpec{}}}));
    // Message 3 has to be in a filter at the start, or the check at the end that it left them all
    // would prove nothing.
    ASSERT_FALSE(FiltersOf(3).empty());
    // Message 1 is forwarded, message 2 replied; message 3 goes.
    harness.engine.script.object_info = [this](std::int64_t id, std::uint32_t flags,
                                               vellumcrest_object_info& info) {
        // Message 3 was loaded normally by Begin; from here on the engine no longer finds it, as
        // if it had been deleted while the user was writing the reply.
        if (id == 3)
            return false;
        // The usual description is filled in first and the two marks are set over it. An answer
        // without private data is left as it is.
        DescribeMessage(msgs.at(id), flags, info);
        if (auto* data = dynamic_cast<VellumcrestMessagePrivateData*>(info.private_data_object.get())) {
            data->Forwarded = id == 1;
            data->Replied = id == 2;
        }
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMsgMainFrame* window = Compose("bob", "Re: Figures", "Yes.", c.kind, c.source);
        ASSERT_NE(window, nullptr);
        window->ValidateAndSend();
        ASSERT_EQ(QueuedTypes(), c.queued);
        if (c.queued.size() == 2) {
            // The mark shares the create's owner id, so both belong to the same send, but its
            // object is the source message and not the new one.
            const Action& mark = Queue().At(1);
            EXPECT_EQ(mark.owner_id, Queue().At(0).owner_id);
            EXPECT_EQ(mark.object_ids, (std::vector<std::int64_t>{c.source}));
            ASSERT_EQ(mark.private_data_changes.size(), 1u);
            const auto* change =
                dynamic_cast<const VellumcrestMessagePrivateDataChanges*>(mark.private_data_changes[0].get());
            ASSERT_NE(change, nullptr);
            // The mask names the one mark that changes. For the reply to message 1 Forwarded is
            // false in the change although the message is forwarded; the mask holds only kReplied.
            EXPECT_EQ(change->ChangeMask, c.mask);
            EXPECT_EQ(change->Replied, c.kind == ComposeMsgInfo::kReply);
            EXPECT_EQ(change->Forwarded, c.kind == ComposeMsgInfo::kForward);
        }
        TakeQueued();
        window->DestroyFrame();
    }
    EXPECT_TRUE(FiltersOf(3).empty()) << "the vanished source leaves every filter";
}

TEST_F(MsgComposeTest, ASuccessClosesTheWindowAndSelectsTheNewMessageOnlyWithTheFlag)
{
    ASSERT_TRUE(Begin({{1, MsgSpec{}}}));
    CMsgMainFrame* window = Compose("bob", "Figures");
    ASSERT_NE(window, nullptr);
    // Turns null when the window is destroyed, which tells a deleted window from one that is
    // merely closed.
    const QPointer<CMsgMainFrame> watched(window);
    window->ValidateAndSend();
    std::vector<std::unique_ptr<Action>> queued = TakeQueued();
    ASSERT_EQ(queued.size(), 1u);
    Action& create = *queued[0];
    // The engine must be able to describe message 7 before the success is reported, because the
    // controller files the new message in its filters during that call.
    msgs[7] = Own({"bob"});
    create.object_ids = {7};
    EXPECT_FALSE(msg.OnCreateMessageSucceeded(create));
    // The window leaves the state at once, but the object itself lives until the deferred deletes
    // are delivered below.
    EXPECT_EQ(msg.GetStateObject().GetFrameCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(FiltersOf(7), (std::vector<std::uint32_t>{202}));
    EXPECT_TRUE(pane.selected_only.empty()) << "a composed message is not selected";

    // A program's own message (the flag set) is selected alone.
    msgs[8] = MsgSpec{};
    // Built by hand, as no window sends it; it has the same object kind as a composed message and
    // differs in the flag.
    Action system;
    system.object_kind = 2;
    system.type = vc::shell::kCreateObjects;
    system.message_flag = true;
    system.object_ids = {8};
    msg.OnCreateMessageSucceeded(system);
    EXPECT_EQ(pane.selected_only, (std::vector<std::int64_t>{8}));
}

// A send to carol queues two actions, and the failure of either one must give the window back. The
// text is still in the controls, so the user can correct something and send again.
TEST_F(MsgComposeTest, AFailedActionOfTheMessageReturnsTheWindowToEditingWithItsText)
{
    struct Case
    {
        const char* what;
        std::int32_t failing;
    };
    const Case cases[] = {{"the create fails", vc::shell::kCreateObjects}, {"the key signatures fail", 5}};
    ASSERT_TRUE(Begin({}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signing.script = {vc::shell::kResultOk, {}, true};
        CMsgMainFrame* window = Compose("carol", "Figures", "My long text.");
        ASSERT_NE(window, nullptr);
        window->ValidateAndSend();
        ASSERT_TRUE(window->IsSending());
        EXPECT_FALSE(window->Body()->isEnabled());
        std::vector<std::unique_ptr<Action>> queued = TakeQueued();
        ASSERT_EQ(queued.size(), 2u);
        // The failed action is picked by its type: the first for the key signatures, the second
        // for the create. It still carries the ids that lead back to the window.
        Action& failed = *(queued[0]->type == c.failing ? queued[0] : queued[1]);
        const LogCapture log;
        msg.OnCreateMessageFailed(failed);
        EXPECT_FALSE(window->IsSending());
        EXPECT_FALSE(window->FrameInfo().Sent);
        EXPECT_TRUE(window->Body()->isEnabled());
        EXPECT_TRUE(window->Bar()->Subject()->isEnabled());
        EXPECT_EQ(window->Body()->GetText(), "My long text.");
        EXPECT_EQ(window->Bar()->Subject()->text(), "Figures");
        EXPECT_EQ(msg.GetStateObject().GetFrameCount(), 1) << "the window stays open";
        // The next case expects a frame count of 1 again, so this window has to go.
        window->DestroyFrame();
    }
}

TEST_F(MsgComposeTest, AWindowThatCannotLoadIsLoggedAndReported)
{
    ASSERT_TRUE(Begin({}));
    // A window that is created but refuses to load. It keeps the record it was given so that it
    // can report its frame number; the rest does nothing.
    class Unloadable : public MsgComposeFrame
    {
    public:
        explicit Unloadable(std::unique_ptr<MsgFrameInfo> info) : info_(std::move(info)) {}
        int GetFrameNumber() const override { return info_->FrameNumber; }
        bool IsComposeFrame() const override { return true; }
        bool HasContent() const override { return false; }
        void GetComposeMsgInfo(ComposeMsgInfo&) const override {}
        MsgFrameInfo& FrameInfo() override { return *info_; }
        bool BuildPanes() override { return false; }
        void AdoptRecord(std::unique_ptr<MsgFrameInfo> info) override { info_ = std::move(info); }
        bool MyLoadFrame() override { return false; }
        void ShowFirstTime() override {}
        void SetSending(bool) override {}
        bool IsSending() const override { return false; }

    private:
        std::unique_ptr<MsgFrameInfo> info_;
    };
    // The factory does return a window, so the failure comes from MyLoadFrame and not from a
    // missing window.
    msg.SetComposeFrameFactory([](std::unique_ptr<MsgFrameInfo> info) -> std::unique_ptr<MsgComposeFrame> {
        return std::make_unique<Unloadable>(std::move(info));
    });
    const LogCapture log;
    harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(msg.NewMessageTo({"bob"}));
    EXPECT_TRUE(log.contains("CMsgInterface::CreateNewMessage = LoadFrame failed"));
    ASSERT_EQ(harness.prompter.asked().size(), 1u);
    EXPECT_EQ(
        harness.prompter.asked()[0].text,
        "Error: unable to create message frame window.\n\nThis may be due to resource exhaustion. Please "
        "close some applications and try again.");
    // The window that failed to load must not stay registered with the state.
    EXPECT_EQ(msg.GetStateObject().GetFrameCount(), 0);

    // Without a users snapshot nothing opens and nothing is said.
    harness.engine.script.local_users_info = nullptr;
    // The count stays at the 1 from the first part, so this refusal asked nothing.
    EXPECT_FALSE(msg.NewMessageTo({"bob"}));
    EXPECT_EQ(harness.prompter.asked().size(), 1u);
}

TEST_F(MsgComposeTest, AModificationWithAnyChangeCodeUpdatesTheMessage)
{
    ASSERT_TRUE(Begin({{1, MsgSpec{}}}));
    // The change is made only on the engine's side; the controller learns of it through the
    // notification and has to read the message again to move it to filter 203.
    msgs[1].marked = true;
    const LogCapture log;
    msg.ServerNotificationObjectModified(1, 7);
    EXPECT_EQ(FiltersOf(1), (std::vector<std::uint32_t>{203}));
    EXPECT_TRUE(
        log.contains("CMsgInterface::ServerNotificationObjectModified: message 1 changed with code 7"));
}

using Shown = MsgComposeTest::Shown;

// A window is worth storing when it has a subject or a text. Recipients alone do not count, so of
// the first three windows dave's is dropped.
TEST_F(MsgComposeTest, WindowsWithOnlyASubjectOrOnlyTextSurviveAKillBetweenStoresAndEmptyOnesDoNot)
{
    ASSERT_TRUE(Begin({}));
    ASSERT_NE(Compose("bob", "Only a subject", ""), nullptr);
    ASSERT_NE(Compose("carol", "", "Only text."), nullptr);
    ASSERT_NE(Compose("dave", "", ""), nullptr);
    // A window that opens and closes again asks for the store that writes them.
    CMsgMainFrame* passing = Compose("erin", "", "");
    ASSERT_NE(passing, nullptr);
    passing->DestroyFrame();
    // Closing the window only asks for a store; it is written when the posted call is delivered
    // here.
    Turn();
    const std::unique_ptr<CMsgState> written = LastStored();
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->GetSavedComposeRecords().size(), 2u);

    // The program is killed here: the next login finds what that store wrote.
    const std::vector<std::vector<std::uint8_t>> at_kill = stored;
    // Stopping may store again, which a killed program could not do. Putting the earlier copy back
    // leaves the next login with just what had been written before the kill.
    msg.Stop();
    stored = at_kill;
    ASSERT_TRUE(NextLogin());
    EXPECT_EQ(OpenWindows(), (std::map<std::string, Shown>{{"Only a subject", {"bob", "", false}},
                                                           {"", {"carol", "Only text.", false}}}));
}

TEST_F(MsgComposeTest, AMessageStillSendingWhenTheSessionEndsReopensMarkedAsPossiblySent)
{
    ASSERT_TRUE(Begin({}));
    CMsgMainFrame* sending = Compose("bob", "Figures", "The totals.");
    ASSERT_NE(sending, nullptr);
    sending->ValidateAndSend();
    ASSERT_TRUE(sending->IsSending());
    TakeQueued(); // the office never answers
    ASSERT_NE(Compose("carol", "Plan", "Not sent yet."), nullptr);
    // The warning line is put in front of the text with one line break. Subject and recipients
    // stay as they were.
    const std::string marked = std::string(ComposeMsgInfo::kPossiblySentLine) + "\nThe totals.";

    // The session ends: the state is stored at once, then the windows close.
    msg.StoreState();
    ASSERT_TRUE(NextLogin());
    // The reopened window is not sending any more, so the user decides whether to send again. The
    // message that was never sent comes back without the line.
    EXPECT_EQ(OpenWindows(), (std::map<std::string, Shown>{{"Figures", {"bob", marked, false}},
                                                           {"Plan", {"carol", "Not sent yet.", false}}}));

    // Sent again and still sending at the next session end: marked once.
    CMsgMainFrame* again = nullptr;
    msg.GetStateObject().ForEachFrame([&again](MsgFrameWindow* frame) {
        auto* window = dynamic_cast<CMsgMainFrame*>(frame);
        if (window != nullptr && window->Bar()->Subject()->text() == "Figures")
            again = window;
    });
    ASSERT_NE(again, nullptr);
    again->ValidateAndSend();
    ASSERT_TRUE(again->IsSending());
    TakeQueued();
    msg.StoreState();
    ASSERT_TRUE(NextLogin());
    // The text already starts with the warning line when it is stored this time, and a second line
    // must not be added. If the window had not reopened, the lookup would give an empty entry and
    // the comparison would fail.
    EXPECT_EQ(OpenWindows()["Figures"], (Shown{"bob", marked, false}));
}

TEST_F(MsgComposeTest, ASavedMessageThatDoesNotReopenStaysSavedUntilALoginOpensIt)
{
    ASSERT_TRUE(Begin({}));
    ASSERT_NE(Compose("bob", "Figures", "The totals."), nullptr);
    msg.StoreState();
    // The users function is set aside for the later login. A moved-from function has no defined
    // content, so it is also set to null explicitly.
    auto users = std::move(harness.engine.script.local_users_info);
    harness.engine.script.local_users_info = nullptr; // no users snapshot: no window opens
    // The login succeeds even though no window could be opened; the saved record must then be
    // carried into the next store.
    ASSERT_TRUE(NextLogin());
    EXPECT_TRUE(OpenWindows().empty());
    Turn();
    std::unique_ptr<CMsgState> written = LastStored();
    ASSERT_NE(written, nullptr);
    ASSERT_EQ(written->GetSavedComposeRecords().size(), 1u);
    EXPECT_EQ(written->GetSavedComposeRecords()[0]->Subject.view(), "Figures");

    // With the snapshot back, the same record opens a window, and from then on the window stands
    // for the message.
    harness.engine.script.local_users_info = std::move(users);
    ASSERT_TRUE(NextLogin());
    EXPECT_EQ(OpenWindows(), (std::map<std::string, Shown>{{"Figures", {"bob", "The totals.", false}}}));
    Turn();
    written = LastStored();
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->GetSavedComposeRecords().size(), 1u) << "the open window only, not a saved copy too";
    EXPECT_TRUE(msg.NewMessageTo({"carol"})) << "a window that opens answers true";
}

TEST_F(MsgComposeTest, AStoreMadeWhileSavedMessagesReopenWritesEveryOne)
{
    ASSERT_TRUE(Begin({}));
    // Two messages that will not reopen surround one that does, so stores happen both with and
    // without an open window.
    for (const char* subject : {"Broken first", "Figures", "Broken last"})
        ASSERT_NE(Compose("bob", subject, "The totals."), nullptr);
    msg.StoreState();
    // A window that does not load says so in a prompt, and the prompt's loop
    // runs the store the windows reopened so far asked for.
    ComposeFrameFactory windows = MakeMsgMainFrameFactory(services);
    msg.SetComposeFrameFactory(
        [windows](std::unique_ptr<MsgFrameInfo> info) -> std::unique_ptr<MsgComposeFrame> {
            // A null window is treated as one that cannot load. The record is passed on to the
            // real factory only when the subject does not start with "Broken".
            if (info->Subject.view().starts_with("Broken"))
                return nullptr;
            return windows(std::move(info));
        });
    // A multiset keeps duplicates, so a message written both as an open window and as a saved
    // record would show up twice and fail the comparison. With nothing stored the result is empty.
    const auto subjects_stored = [this] {
        std::multiset<std::string> subjects;
        if (const std::unique_ptr<CMsgState> written = LastStored(); written != nullptr)
            for (const auto& record : written->GetSavedComposeRecords())
                subjects.insert(std::string(record->Subject.view()));
        return subjects;
    };
    const std::multiset<std::string> every{"Broken first", "Broken last", "Figures"};
    std::vector<std::multiset<std::string>> at_prompts;
    // One answer for each of the two broken messages.
    harness.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok);
    // Runs while the restore is still under way, and reads what a store at that moment has
    // written. A message not reached yet or just failed must be in it.
    harness.prompter.on_prompt = [&](const QString&) {
        Turn();
        at_prompts.push_back(subjects_stored());
    };

    ASSERT_TRUE(NextLogin());
    EXPECT_EQ(at_prompts, (std::vector<std::multiset<std::string>>{every, every}));
    EXPECT_EQ(OpenWindows(), (std::map<std::string, Shown>{{"Figures", {"bob", "The totals.", false}}}));
    Turn();
    // After the login the two broken messages are still saved records and the third is an open
    // window; together they give the same three subjects, each once.
    EXPECT_EQ(subjects_stored(), every);
}

} // namespace
} // namespace vc::test::msg_interface_fixture
