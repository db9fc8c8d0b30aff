// The messages the system writes on the user's behalf: read receipts (the
// question, the refusals, the key signing for untrusted recipients), the
// recovery request, notices and disclosure notices, the completion notice
// and the welcome message, as the actions they queue.
#include "system_messages_fixture.h"

#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "support/log_capture.h"
#include "support/log_to_stderr.h"
#include "support/secure_release_recorder.h"
#include "ui/messages/controller/msg_interface_area.h"
#include "ui/messages/model/message_private_data_changes.h"
#include "ui/security/office_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace vc::test {
namespace {

using namespace system_messages_fixture;
using Shares = std::vector<std::pair<std::string, std::int32_t>>;

Shares SharesOf(const vellumcrest_object_share_list& list)
{
    Shares shares;
    // The index is a cursor: get_next_share takes it by reference and moves it on, and -1 marks
    // the end. An empty list gives -1 at once, so the body never runs.
    for (int index = list.get_first_share(); index != -1;) {
        std::string name;
        std::int32_t permissions = 0;
        list.get_next_share(index, name, permissions);
        shares.emplace_back(name, permissions);
    }
    return shares;
}

// What one queued creation says.
struct Created
{
    std::vector<std::string> recipients;
    std::string sender;
    std::string subject;
    std::string text;
    Shares shares;
    std::int64_t users_stamp = 0;
};

// Reads every creation of an action back into plain strings and checks on the way what all system
// messages share. An entry of another type is reported and skipped, which also makes the caller's
// count come up short. The failures are non-fatal because googletest's fatal assertions need a
// function returning void.
std::vector<Created> CreatedBy(const Action& action)
{
    std::vector<Created> created;
    for (const CreateObjectEntry& entry : action.create_parameters) {
        const auto* header = dynamic_cast<const VellumcrestMessage*>(entry.header.get());
        const auto* metadata = dynamic_cast<const VellumcrestMessageMetadata*>(entry.metadata.get());
        if (header == nullptr || metadata == nullptr) {
            ADD_FAILURE() << "a creation without message header or text";
            continue;
        }
        EXPECT_EQ(entry.fields.object_kind, 2u);
        EXPECT_EQ(entry.fields.first_version_value, 1u);
        EXPECT_TRUE(entry.fields.unique_id.is_null()) << "the office refuses an id without a value";
        // A system message must not ask for a receipt itself, or reading it would bring up the
        // question again on the other side.
        EXPECT_FALSE(metadata->ReceiptRequested);
        created.push_back({PlainTexts(header->Recipients), header->Sender.str(), header->Subject.str(),
                           metadata->Text.str(), SharesOf(entry.fields.share_list),
                           entry.fields.user_directory_timestamp});
    }
    return created;
}

// Runs the controller's system messages against the scripted engine and reads the result from the
// action queue. Begin opens an online session for alice. The tests then call sys, either directly
// or through a MsgInterfaceArea, and use CreatedBy and StartTexts to see what would be sent.
class SystemMessages : public SystemMessagesFixture, public ::testing::Test
{
protected:
    // bob's message to alice asking for a receipt.
    void AsksForReceipt(std::int64_t id, const std::string& sender = "bob")
    {
        MsgSpec spec;
        spec.sender = sender;
        msgs[id] = spec;
        words_of[id].receipt_requested = true;
    }
};

// --- receipts ---

TEST_F(SystemMessages, NoReceiptIsOwedForOwnHandledUnrequestedOrUnsendableMessages)
{
    ASSERT_TRUE(Begin({}));
    struct Case
    {
        const char* what;
        const char* sender;
        bool requested;
        bool handled;
    };
    const Case cases[] = {
        {"own message", "alice", true, false},      {"disabled sender", "disabled", true, false},
        {"keyless sender", "keyless", true, false}, {"expired sender", "expired", true, false},
        {"left the office", "ghost", true, false},  {"already handled", "bob", true, true},
        {"not requested", "bob", false, false},
    };
    for (const Case& c : cases) {
        AsksForReceipt(1, c.sender);
        // The same message serves every case, so both marks are set each time; the handled mark of
        // one case would otherwise decide the next.
        words_of[1].receipt_requested = c.requested;
        words_of[1].receipt_handled = c.handled;
        EXPECT_FALSE(sys.AskAndSendReceipt(1, true, 0)) << c.what;
    }
    EXPECT_TRUE(harness.prompter.asked().empty());
    EXPECT_TRUE(Queue().IsEmpty());
}

// No leaves no trace: nothing is queued and nothing remembered, so the second call asks again. A
// Yes is different, as a later test shows.
TEST_F(SystemMessages, DecliningLeavesTheReceiptOwedAndItIsAskedAgain)
{
    ASSERT_TRUE(Begin({}));
    AsksForReceipt(3);
    // One answer is lined up for each of the two calls.
    harness.prompter.Answer(PromptAnswer::No).Answer(PromptAnswer::No);
    EXPECT_FALSE(sys.AskAndSendReceipt(3, true, 0));
    EXPECT_FALSE(sys.AskAndSendReceipt(3, true, 0));
    ASSERT_EQ(harness.prompter.asked().size(), 2u);
    EXPECT_EQ(
        harness.prompter.asked()[0].text,
        "A receipt has been requested by the sender of this message.\n\nDo you wish to send a receipt?");
    EXPECT_EQ(harness.prompter.asked()[0].icon, PromptIcon::Question);
    EXPECT_EQ(harness.prompter.asked()[0].buttons, PromptButtons::YesNo);
    EXPECT_TRUE(Queue().IsEmpty());
}

// Accepting queues two actions, the receipt to bob and then the mark that makes alice's own copy
// count as handled. They share one nonzero owner although the caller passed 0, so both can be
// found or removed together.
TEST_F(SystemMessages, AnAcceptedReceiptGoesOutWithItsHandledMarkUnderOneOwner)
{
    ASSERT_TRUE(Begin({}));
    AsksForReceipt(3);
    harness.prompter.Answer(PromptAnswer::Yes);
    ASSERT_TRUE(sys.AskAndSendReceipt(3, true, 0));

    ASSERT_EQ(Queue().Count(), 2u);
    const Action& receipt = Queue().At(0);
    const Action& handled = Queue().At(1);
    EXPECT_EQ(receipt.type, 9);
    EXPECT_EQ(receipt.start_text, "Sending 1 receipt...");
    EXPECT_EQ(receipt.completion_text, "Receipt sent");
    EXPECT_FALSE(receipt.message_flag);
    EXPECT_NE(receipt.owner_id, 0u);
    EXPECT_EQ(handled.owner_id, receipt.owner_id);
    const std::vector<Created> created = CreatedBy(receipt);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].recipients, std::vector<std::string>{"bob"});
    EXPECT_EQ(created[0].sender, "alice");
    EXPECT_EQ(created[0].subject, "Message Receipt: Figures");
    EXPECT_EQ(created[0].text, "This receipt notification has been automatically generated.\n\nThis message "
                               "confirms that alice has viewed the message with the following subject:\n\n"
                               "Figures\n\nThis event occured: " +
                                   LongDateTimeFormat(harness.clock.Now()) + ".\n");
    // The sender comes first with 4095, and the recipient follows with 1.
    EXPECT_EQ(created[0].shares, (Shares{{"alice", 4095}, {"bob", 1}}));
    EXPECT_EQ(created[0].users_stamp, kNewestUserStamp);

    EXPECT_EQ(handled.type, 8);
    EXPECT_EQ(handled.object_kind, 2);
    EXPECT_EQ(handled.object_ids, std::vector<std::int64_t>{3});
    EXPECT_EQ(handled.start_text, "Updating receipt info...");
    EXPECT_EQ(handled.completion_text, "Receipt info update complete");
    ASSERT_EQ(handled.private_data_changes.size(), 1u);
    const auto* change =
        dynamic_cast<const VellumcrestMessagePrivateDataChanges*>(handled.private_data_changes[0].get());
    ASSERT_NE(change, nullptr);
    // Comparing the whole mask also proves that no other field of the message's private data is
    // changed along with the handled mark.
    EXPECT_EQ(change->ChangeMask, 0x20u);
    EXPECT_TRUE(change->ReceiptHandled);
}

// The subject passes unshortened and unformatted into both the receipt's subject and its text. Its
// %1 and %s would be altered if the text were used as a pattern for QString::arg or printf.
TEST_F(SystemMessages, AReceiptKeepsTheWholeSubjectPastAZeroByte)
{
    ASSERT_TRUE(Begin({}));
    AsksForReceipt(3);
    // The length is given because a string built from the literal alone would end at the zero
    // byte, after the 7 characters of "Figures". The 23 counts that byte too.
    const std::string subject("Figures\0 for June %1 %s", 23);
    words_of[3].subject = subject;
    harness.prompter.Answer(PromptAnswer::Yes);
    ASSERT_TRUE(sys.AskAndSendReceipt(3, true, 0));
    const std::vector<Created> created = CreatedBy(Queue().At(0));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].subject, "Message Receipt: " + subject);
    EXPECT_NE(created[0].text.find("subject:\n\n" + subject + "\n\nThis event occured: "), std::string::npos)
        << created[0].text;
}

// The engine still reports the message as unhandled at the second call, because the mark is only
// queued. The controller therefore has to go by what it has already accepted, or bob would get two
// receipts.
TEST_F(SystemMessages, AnAcceptedReceiptIsNotAskedAgainUntilTheOfficeHasItsHandledMark)
{
    ASSERT_TRUE(Begin({}));
    AsksForReceipt(3);
    harness.prompter.Answer(PromptAnswer::Yes);
    ASSERT_TRUE(sys.AskAndSendReceipt(3, true, 0));
    // The preview asked; the window opens before the office has stored the mark.
    EXPECT_FALSE(sys.AskAndSendReceipt(3, true, 0));
    EXPECT_EQ(harness.prompter.asked().size(), 1u);
    EXPECT_EQ(Queue().Count(), 2u) << "one receipt and its mark";
}

// One unsuitable recipient refuses the whole batch, so bob gets nothing in the mixed cases.
// Missing keys are reported ahead of a disabled user, as "disabled" with "expired" shows. The
// wording follows the length of the list, not the number of failures: "bob" with "keyless" gets
// the plural although only one of them fails.
TEST_F(SystemMessages, ReceiptsToUsersWithoutKeysOrDisabledAreRefusedWithTheirText)
{
    ASSERT_TRUE(Begin({}));
    struct Case
    {
        QStringList recipients;
        const char* text;
    };
    const Case cases[] = {
        {{"expired"},
         "The recipient of this receipt does not have sufficient keys. The receipt cannot be sent at this "
         "time."},
        {{"nullkey"},
         "The recipient of this receipt does not have sufficient keys. The receipt cannot be sent at this "
         "time."},
        {{"bob", "keyless"},
         "One or more of the recipients of these receipts does not have sufficient keys. The receipts cannot "
         "be "
         "sent at this time."},
        {{"disabled", "expired"},
         "One or more of the recipients of these receipts does not have sufficient keys. The receipts cannot "
         "be "
         "sent at this time."},
        {{"disabled"}, "The recipient of this receipt is disabled. The receipt cannot be sent at this time."},
        {{"disabled", "bob"},
         "One or more of the recipients of these receipts are disabled. The receipts cannot be sent at this "
         "time."},
    };
    for (const Case& c : cases) {
        harness.prompter.Answer(PromptAnswer::Ok);
        QStringList subjects;
        QStringList texts;
        // The three lists must be equally long, since unequal ones are fatal.
        for (qsizetype i = 0; i < c.recipients.size(); ++i) {
            subjects.append("Document Receipt: Plan.odt");
            texts.append("viewed");
        }
        EXPECT_FALSE(sys.SendReceipt(c.recipients, subjects, texts, nullptr, 0)) << c.text;
        EXPECT_EQ(harness.prompter.asked().back().text, c.text);
        EXPECT_EQ(harness.prompter.asked().back().icon, PromptIcon::Warning);
    }
    EXPECT_TRUE(Queue().IsEmpty());
}

// A receipt to dave, whose keys alice does not trust yet, opens the key signing dialog first. Only
// kResultOk lets it go out; cancelling or a killed dialog leaves the queue empty and returns
// false.
TEST_F(SystemMessages, AnUntrustedRecipientGoesThroughKeySigning)
{
    ASSERT_TRUE(Begin({}));
    struct Case
    {
        int result;
        bool sent;
    };
    const Case cases[] = {
        {vc::shell::kResultOk, true}, {vc::shell::kResultCancel, false}, {vc::shell::kResultKilled, false}};
    for (const Case& c : cases) {
        harness.security_dialogs.Then(c.result);
        EXPECT_EQ(sys.SendReceipt("dave", "Message Receipt: Figures", "viewed", nullptr, 0), c.sent)
            << c.result;
        EXPECT_FALSE(harness.security_dialogs.on_demand_removal_allowed);
        EXPECT_EQ(Queue().Count(), c.sent ? 1u : 0u) << c.result;
        // Emptied for each case, so the expected count of 1 or 0 stands for that case alone.
        Queue().RemoveAll();
    }
    EXPECT_EQ(std::count(harness.security_dialogs.calls().begin(), harness.security_dialogs.calls().end(),
                         "KeySigningOnDemand"),
              3);
    // Trusted recipients ask nothing.
    EXPECT_TRUE(sys.SendReceipt({"bob", "carol"}, {"s1", "s2"}, {"t1", "t2"}, nullptr, 0));
    // Two receipts travel as two creations inside one action. The lists are matched by position,
    // so carol, second in her list, gets "s2" and "t2".
    ASSERT_EQ(Queue().Count(), 1u);
    EXPECT_EQ(Queue().At(0).start_text, "Sending 2 receipts...");
    EXPECT_EQ(Queue().At(0).completion_text, "Receipts sent");
    const std::vector<Created> created = CreatedBy(Queue().At(0));
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[1].recipients, std::vector<std::string>{"carol"});
    EXPECT_EQ(created[1].subject, "s2");
    EXPECT_EQ(created[1].text, "t2");
}

// A name the office does not know is dropped with a log line and the others are still served,
// unlike a disabled or keyless user, who stops the whole batch. With nobody left the call returns
// false. The start text counts what is really sent: one receipt for two names.
TEST_F(SystemMessages, AReceiptToAUserWhoLeftTheOfficeIsSkippedNotFatal)
{
    ASSERT_TRUE(Begin({}));
    const LogCapture log;
    EXPECT_FALSE(sys.SendReceipt("ghost", "Message Receipt: Figures", "viewed", nullptr, 0));
    EXPECT_TRUE(sys.SendReceipt({"ghost", "bob"}, {"s1", "s2"}, {"t1", "t2"}, nullptr, 0));
    ASSERT_EQ(Queue().Count(), 1u);
    EXPECT_EQ(Queue().At(0).start_text, "Sending 1 receipt...");
    EXPECT_TRUE(log.contains("CMsgInterface::SendReceipt: ghost is not a user of this office; no receipt"));
}

// Being offline is an ordinary refusal, but lists of unequal length end the program even then:
// here there are two recipients and two texts for one subject.
TEST_F(SystemMessages, ReceiptsAreRefusedOfflineAndUnequalListsAreFatal)
{
    ASSERT_TRUE(BeginOffline({}));
    EXPECT_FALSE(sys.SendReceipt("bob", "s", "t", nullptr, 0));
    EXPECT_EXIT(
        {
            log_to_stderr();
            sys.SendReceipt({"bob", "carol"}, {"s"}, {"t", "u"}, nullptr, 0);
        },
        ::testing::ExitedWithCode(255), "Function: CMsgInterface::SendReceipt");
}

TEST_F(SystemMessages, TheAreaHandsDocumentReceiptsToTheController)
{
    ASSERT_TRUE(Begin({}));
    MsgInterfaceArea area;
    EXPECT_FALSE(area.SendReceipt({"bob"}, {"Document Receipt: Plan.odt"}, {"viewed"}, nullptr, 4))
        << "no controller: refused";
    area.Attach(&sys);
    EXPECT_TRUE(area.SendReceipt({"bob"}, {"Document Receipt: Plan.odt"}, {"viewed"}, nullptr, 4));
    ASSERT_EQ(Queue().Count(), 1u);
    // The owner passed by the caller is kept, so the receipt can be tied to the caller's other
    // actions.
    EXPECT_EQ(Queue().At(0).owner_id, 4u);
    // Detached at the end, so the area does not keep a pointer to the controller.
    area.Attach(nullptr);
}

// --- recovery requests and notices ---

TEST_F(SystemMessages, ParticipationRequestsCountAgentsByTheirPlaceInTheList)
{
    ASSERT_TRUE(Begin({}));
    struct Case
    {
        QStringList agents;
        std::vector<QString> texts;
        std::vector<std::string> addressed;
        // Whether the first queued action carries the message flag. It belongs to the first place
        // in the list, so when that agent is skipped no action has it.
        bool first_shows;
    };
    const Case cases[] = {
        {{"bob", "carol", "alice"},
         {"Sending request (1 of 3)...", "Sending request (2 of 3)..."},
         {"bob", "carol"},
         true},
        {{"alice", "bob", "carol"},
         {"Sending request (2 of 3)...", "Sending request (3 of 3)..."},
         {"bob", "carol"},
         false},
        {{"disabled", "expired", "nullkey", "keyless", "bob"},
         {"Sending request (5 of 5)..."},
         {"bob"},
         false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(sys.SendAccountRecoveryParticipationRequest("carol", c.agents));
        EXPECT_EQ(StartTexts(), c.texts);
        std::vector<std::string> addressed;
        for (std::size_t i = 0; i < Queue().Count(); ++i) {
            const Action& action = Queue().At(i);
            EXPECT_EQ(action.owner_id, Queue().At(0).owner_id);
            EXPECT_EQ(action.completion_text, "Request sent");
            EXPECT_EQ(action.message_flag, c.first_shows && i == 0);
            const std::vector<Created> created = CreatedBy(action);
            ASSERT_EQ(created.size(), 1u);
            addressed.push_back(created[0].recipients[0]);
            // The sender is the second recipient of each request, but the share list still names
            // her first.
            EXPECT_EQ(created[0].recipients[1], "alice");
            EXPECT_EQ(created[0].subject, "Account Recovery Participation Request");
            EXPECT_EQ(created[0].shares, (Shares{{"alice", 4095}, {created[0].recipients[0], 1}}));
            // Searching backwards from position 0 can only match at the very start, so this asks
            // whether the text begins with the given words. The rest of the text is left open.
            EXPECT_EQ(
                created[0].text.rfind("The following Security Officer is coordinating an account recovery "
                                      "and is requesting that you participate:\n\nalice (Full alice)\n\n"
                                      "Account recovery target user:\n\ncarol (Full carol)\n\n",
                                      0),
                0u);
        }
        EXPECT_EQ(addressed, c.addressed);
        Queue().RemoveAll();
    }
    // Without agents there is nothing to queue, and the call says so with false.
    EXPECT_FALSE(sys.SendAccountRecoveryParticipationRequest("carol", {}));
    EXPECT_TRUE(Queue().IsEmpty());
}

// The first list holds the coordinators after the change and the second those before it. Carol is
// only in the first and gets the notice of a disclosure, bob is only in the second and gets the
// notice of a withdrawal, and "kept" is in both and gets none. The total of 2 covers both kinds,
// added ones first.
TEST_F(SystemMessages, DisclosureNoticesCountAddedThenRemovedCoordinators)
{
    ASSERT_TRUE(Begin({}));
    MsgInterfaceArea area;
    area.Attach(&sys);
    // The users stamp 0x1'0000'0002 travels as its halves.
    area.SendAccountRecoveryDisclosureCompleteMessage("dave", {"carol", "kept"}, {"kept", "bob"}, 2, 1);
    area.Attach(nullptr);

    EXPECT_EQ(StartTexts(), (std::vector<QString>{"Sending disclosure notification message (1 of 2)...",
                                                  "Sending disclosure notification message (2 of 2)..."}));
    ASSERT_EQ(Queue().Count(), 2u);
    EXPECT_TRUE(Queue().At(0).message_flag);
    EXPECT_FALSE(Queue().At(1).message_flag);
    const std::vector<Created> added = CreatedBy(Queue().At(0));
    const std::vector<Created> removed = CreatedBy(Queue().At(1));
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(added[0].recipients, (std::vector<std::string>{"carol", "dave", "alice"}));
    EXPECT_EQ(added[0].shares, (Shares{{"alice", 4095}, {"carol", 1}, {"dave", 1}}));
    // The low half is passed first: 2 plus 1 shifted up by 32 bits gives 4294967298. Swapped
    // halves would give 0x2'0000'0001.
    EXPECT_EQ(added[0].users_stamp, 0x1'0000'0002);
    EXPECT_EQ(added[0].subject, "Account Recovery Participation Notification");
    EXPECT_EQ(
        added[0].text,
        "The following agent has participated in an account recovery by disclosing key recovery "
        "cryptographic material:\n\nalice (Full alice)\n\nThe coordinating Security Officer is:\n\ncarol "
        "(Full carol)\n\nThe target user is:\n\ndave (Full dave)\n\nPlease contact a Security Officer for "
        "more information.");
    // The notice goes to the coordinator, the target user and the sender, in that order, just as
    // for an added one.
    EXPECT_EQ(removed[0].recipients, (std::vector<std::string>{"bob", "dave", "alice"}));
    // A withdrawal takes nothing back from the coordinator, and the notice
    // must not promise that it does.
    EXPECT_EQ(removed[0].text,
              "The following agent withdrew an earlier disclosure of key recovery cryptographic "
              "material:\n\nalice (Full alice)\n\nThe coordinating Security Officer is:\n\nbob (Full "
              "bob)\n\nThe target user is:\n\ndave (Full dave)\n\nA disclosure cannot be taken back: the "
              "Security Officer may still hold the key recovery cryptographic material already disclosed and "
              "use it in an account recovery until the target user generates new keys.\n\nPlease contact a "
              "Security Officer for more information.");
    EXPECT_EQ(removed[0].text.find("revok"), std::string::npos);
}

TEST_F(SystemMessages, DisclosureNoticesSkipACoordinatorWhoLeftAndNeedAChange)
{
    ASSERT_TRUE(Begin({}));
    const LogCapture log;
    // Ghost keeps the first place in the numbering although no notice is sent, so carol's is "2 of
    // 2". The call still succeeds, because one notice went out.
    EXPECT_TRUE(sys.SendAccountRecoveryDisclosureCompleteMessage({"ghost", "carol"}, {}, "dave", 5));
    EXPECT_EQ(StartTexts(), std::vector<QString>{"Sending disclosure notification message (2 of 2)..."});
    EXPECT_TRUE(
        log.contains("CMsgInterface::SendAccountRecoveryDisclosureCompleteMessage: coordinator ghost is "
                     "not a user of this office; no notice"));
    Queue().RemoveAll();

    // Three reasons to refuse, one at a time: the same coordinator before and after, which is no
    // change; a users stamp of 0; and an empty target user.
    EXPECT_FALSE(sys.SendAccountRecoveryDisclosureCompleteMessage({"carol"}, {"carol"}, "dave", 5));
    EXPECT_FALSE(sys.SendAccountRecoveryDisclosureCompleteMessage({"carol"}, {}, "dave", 0));
    EXPECT_FALSE(sys.SendAccountRecoveryDisclosureCompleteMessage({"carol"}, {}, "", 5));
    EXPECT_TRUE(Queue().IsEmpty());
}

// Two messages go out under one owner: a log with the temporary password, addressed to alice
// alone, and then a notice for every user with valid keys. The flag only changes the subjects and
// the wording of the notice; the log's text is the same for both.
TEST_F(SystemMessages, RecoveryNoticesLogToSelfThenTellEveryValidUser)
{
    ASSERT_TRUE(Begin({}));
    struct Case
    {
        bool password_reset;
        const char* log_subject;
        const char* notice_subject;
        const char* notice_start;
    };
    const Case cases[] = {
        {true, "Password Reset Log", "Password Reset Notification",
         "The following user's keys have been recovered using password reset:\n\ndave (Full dave)\n\nThe "
         "password reset was coordinated by the following Security Officer:\n\nalice (Full alice)\n\n"},
        {false, "Account Recovery Log", "Account Recovery Notification",
         "The following user's keys have been recovered using account recovery:\n\ndave (Full dave)\n\nThe "
         "account recovery was coordinated by the following Security Officer:\n\nalice (Full alice)\n\n"},
    };
    for (const Case& c : cases) {
        sys.SendKeyRecoveryNotifications(c.password_reset, "dave", ObfuscatedString("Temp-4711"));
        EXPECT_EQ(StartTexts(), (std::vector<QString>{"Sending notification message to self...",
                                                      "Sending notification message to all users..."}));
        ASSERT_EQ(Queue().Count(), 2u);
        EXPECT_TRUE(Queue().At(0).message_flag);
        EXPECT_FALSE(Queue().At(1).message_flag);
        EXPECT_EQ(Queue().At(0).owner_id, Queue().At(1).owner_id);
        const std::vector<Created> log = CreatedBy(Queue().At(0));
        const std::vector<Created> notice = CreatedBy(Queue().At(1));
        ASSERT_EQ(log.size(), 1u);
        ASSERT_EQ(notice.size(), 1u);
        EXPECT_EQ(log[0].subject, c.log_subject);
        EXPECT_EQ(log[0].recipients, std::vector<std::string>{"alice"});
        // Recipients and shares are checked separately, since a further share would give someone
        // else access to the password even if the address line named alice alone.
        EXPECT_EQ(log[0].shares, (Shares{{"alice", 4095}}));
        EXPECT_EQ(log[0].text,
                  "Username:               dave (Full dave)\nPassword:               Temp-4711\n");
        EXPECT_EQ(notice[0].subject, c.notice_subject);
        // The notice includes alice, who sends it, and dave, whose keys were recovered.
        EXPECT_EQ(notice[0].recipients, (std::vector<std::string>{"alice", "bob", "carol", "dave"}))
            << "disabled, expired, null-keyed and keyless users get none";
        EXPECT_EQ(notice[0].shares, (Shares{{"alice", 4095}, {"bob", 1}, {"carol", 1}, {"dave", 1}}));
        // Only the beginning is compared; the text goes on after it.
        EXPECT_EQ(notice[0].text.rfind(c.notice_start, 0), 0u) << notice[0].text;
        Queue().RemoveAll();
    }
}

TEST_F(SystemMessages, TheTemporaryPassPhraseIsInClearOnlyInBlocksZeroedOnRelease)
{
    ASSERT_TRUE(Begin({}));
    const char* passphrase = "Temp-4711";
    const std::string log_text =
        "Username:               dave (Full dave)\nPassword:               Temp-4711\n";
    {
        // Sees the releases that happen while it exists, so everything holding the pass phrase has
        // to be let go inside this block.
        const SecureReleaseRecorder recorder;
        sys.SendKeyRecoveryNotifications(true, "dave", ObfuscatedString(passphrase));
        // The queued action still owns the log message. Removing it here releases the message's
        // text while the recorder is watching.
        Queue().RemoveAll();
        const auto released_zeroed = [&recorder](std::size_t length) {
            // Blocks are recognised by their length alone, so another block of the same size would
            // count as well; the checks therefore ask for at least one and not for an exact
            // number.
            return std::count_if(recorder.seen().begin(), recorder.seen().end(),
                                 [length](const SecureRelease& r) { return r.length == length && r.zeroed; });
        };
        // One more than the 9 characters of the pass phrase, for the closing zero. The message's
        // own text, checked last, is counted without one, which tells it apart from the clear
        // string of the log.
        EXPECT_GE(released_zeroed(std::strlen(passphrase) + 1), 1) << "the pass phrase's clear string";
        EXPECT_GE(released_zeroed(log_text.size() + 1), 1) << "the log text's clear string";
        EXPECT_GE(released_zeroed(log_text.size()), 1) << "the message's own text";
        EXPECT_TRUE(recorder.all_zeroed());
    }
}

// Sent by alice once she has new keys, as one creation addressed to all valid users, herself
// included. It is marked as part of the login sequence, which the welcome message shares.
TEST_F(SystemMessages, TheCompletionNoticeGoesToEveryValidUserAtLogin)
{
    ASSERT_TRUE(Begin({}));
    sys.SendKeyRecoveryCompletionMessage();
    ASSERT_EQ(Queue().Count(), 1u);
    const Action& action = Queue().At(0);
    EXPECT_EQ(action.start_text, "Sending request...");
    EXPECT_EQ(action.completion_text, "Request sent");
    EXPECT_TRUE(action.message_flag);
    EXPECT_TRUE(action.login_sequence);
    const std::vector<Created> created = CreatedBy(action);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].subject, "Key Recovery Completion Notification");
    EXPECT_EQ(created[0].recipients, (std::vector<std::string>{"alice", "bob", "carol", "dave"}));
    EXPECT_EQ(
        created[0].text.rfind("The following user has completed the key recovery process by generating new "
                              "keys:\n\nalice (Full alice)\n\nYou may now share",
                              0),
        0u);
}

// --- the welcome message ---

TEST_F(SystemMessages, TheWelcomeMessageGoesFromAndToTheUserAlone)
{
    ASSERT_TRUE(Begin({}));
    ASSERT_TRUE(sys.SendWelcomeMessage());
    ASSERT_EQ(Queue().Count(), 1u);
    const Action& action = Queue().At(0);
    EXPECT_EQ(action.type, 9);
    // Unlike an accepted receipt, which is given an owner of its own, the welcome message stays at
    // owner 0.
    EXPECT_EQ(action.owner_id, 0u);
    EXPECT_EQ(action.start_text, "Creating welcome message...");
    EXPECT_EQ(action.completion_text, "Message created");
    EXPECT_TRUE(action.message_flag);
    EXPECT_TRUE(action.login_sequence);
    const std::vector<Created> created = CreatedBy(action);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].subject, "Welcome to Vellumcrest");
    EXPECT_EQ(created[0].sender, "alice");
    EXPECT_EQ(created[0].recipients, std::vector<std::string>{"alice"});
    EXPECT_EQ(created[0].shares, (Shares{{"alice", 4095}}));
    // Compared with the office's own setting and not with a fixed text, so the message has to
    // carry whatever the options hold.
    EXPECT_EQ(created[0].text, central->GetOfficeOptions().GetWelcomeMessageText());
    EXPECT_EQ(created[0].users_stamp, kNewestUserStamp);
}

// Offline the call returns false and queues nothing for later, so it has to be made again once
// online.
TEST_F(SystemMessages, TheWelcomeMessageWaitsForAnOnlineSession)
{
    ASSERT_TRUE(BeginOffline({}));
    EXPECT_FALSE(sys.SendWelcomeMessage());
    EXPECT_TRUE(Queue().IsEmpty());
}

TEST_F(SystemMessages, TheCreatedWelcomeMessageIsInTheInboxAndSentAndSelected)
{
    ASSERT_TRUE(Begin({}));
    // The session is put in a filter where the new message does not belong. A row for it
    // afterwards proves that the view moved to a filter that holds it.
    sys.SetFilter(CMsgInterface::kDeleted, true);
    msgs[12] = Own({"alice"});
    sys.UpdateMessages({12}, true);
    // Alice is both sender and recipient, so the message belongs to two filters at once.
    EXPECT_EQ(FiltersOf(12), (std::vector<std::uint32_t>{201, 202}));
    EXPECT_TRUE(pane.rows.count(12) != 0) << "shown in its filter";
}

} // namespace
} // namespace vc::test
