// The message commands on the list (download, delete, mark as read, flag,
// restore, empty Deleted, e-mail notice), the preview's read mark and
// receipt, the search into the search filter and the merging of queued
// private-data changes, as the questions they ask and the actions they queue.
#include "system_messages_fixture.h"

#include "ui/documents/properties/object_audit_context.h"
#include "ui/documents/requests/email_notification_params.h"
#include "ui/messages/model/message_private_data_changes.h"
#include "ui/messages/search/msg_search_criteria.h"
#include "ui/messages/search/run_msg_search.h"
#include "ui/shell/options/user_options.h"

#include <gtest/gtest.h>

#include <utility>

namespace vc::test {
namespace {

using namespace system_messages_fixture;
using Ids = std::vector<std::int64_t>;

// The flag dialog reports its outcome by result code, apart from the flag and note it hands back.
constexpr int kSetFlag = 1200;
constexpr int kClearFlag = 1241;
constexpr int kCancel = 2;

// What the Flag dialog was shown with.
struct FlagShown
{
    std::uint32_t flag = 0;
    QString note;
    bool mixed = false;
    bool read_only = false;
};

// One e-mail notice recipient as the wizard got it.
struct Offered
{
    QString name;
    bool on_every_share_list = false;
    // Lets a whole list of recipients be compared at once, order included.
    bool operator==(const Offered&) const = default;
};

class MsgCommands : public SystemMessagesFixture, public ::testing::Test
{
protected:
    MsgCommands()
    {
        // Share lists and permanent-deletion rights on top of the fixture's messages.
        auto describe = harness.engine.script.object_info;
        // The fixture's own handler is copied into describe first, because this assignment
        // replaces it; calling the member from inside would recurse without end. The count goes up
        // before the look-up, so fetches of vanished messages are counted too.
        harness.engine.script.object_info = [this, describe](std::int64_t id, std::uint32_t flags,
                                                             vellumcrest_object_info& info) {
            ++fetches[id];
            if (!describe(id, flags, info))
                return false;
            // An id without an entry gets an empty list here, so such a message keeps the share
            // list the fixture gave it.
            for (const std::string& name : shares_of[id])
                info.share_list.set_share(name, 1);
            return true;
        };
        MsgSystemPorts ports;
        ports.security = &harness.security_dialogs;
        ports.flag_dialog = [this](QWidget*, std::uint32_t& flag, QString& note, bool mixed, bool read_only) {
            // The flag and note are passed by reference both ways, so they must be recorded before
            // the next lines overwrite them. The choice is written back even when the result is a
            // cancel, which means the command has to go by the result code and not by the values.
            flag_shown.push_back({flag, note, mixed, read_only});
            flag = flag_choice.first;
            note = flag_choice.second;
            return flag_result;
        };
        ports.mark_hidden_confirm = [this](QWidget*) {
            ++mark_confirms;
            return mark_answer;
        };
        ports.email_wizard = [this](EMAIL_NOTIFICATION_PARAMS& params, QWidget*) {
            // The names are replaced on each call but the recipients are appended, so after
            // several notices in one test the latest recipient is at the back of offered.
            notice_names = params.ItemNames;
            for (const auto& recipient : params.Recipients)
                offered.push_back({recipient->UserName, recipient->OnEveryShareList});
            return 1;
        };
        ports.object_audit = [this](ObjectAuditContext&) { ++audits; };
        ports.run_search = [this](const vc::messages::MessageSearchCriteria&,
                                  vc::messages::MsgSearchOutcome& out) {
            // The results and the completion flag are set apart from each other, which allows a
            // stopped search that still found something.
            out = search_outcome;
            return search_complete;
        };
        sys.SetSystemPorts(ports);
    }

    bool BeginWith(const std::map<std::int64_t, MsgSpec>& messages)
    {
        if (!Begin(messages))
            return false;
        for (const auto& entry : messages)
            harness.engine.script.known_objects.insert(entry.first);
        return true;
    }
    // The current user may delete the message for everyone.
    void Deletable(std::int64_t id) { harness.engine.script.permissions.insert({"can_delete_object", id}); }
    // A message bob sent alice.
    static MsgSpec Received(bool marked = false, bool unread = false)
    {
        MsgSpec spec;
        spec.marked = marked;
        spec.unread = unread;
        return spec;
    }
    static MsgSpec Flagged(std::uint32_t flag)
    {
        MsgSpec spec;
        spec.flag = flag;
        return spec;
    }
    std::vector<QString> Asked() const
    {
        std::vector<QString> texts;
        for (const auto& prompt : harness.prompter.asked())
            texts.push_back(prompt.text);
        return texts;
    }
    // The change records of a queued set-private-data action.
    static std::vector<const VellumcrestMessagePrivateDataChanges*> ChangesOf(const Action& action)
    {
        // A change of another type becomes a null pointer, which is why the callers check for null
        // before reading one. The pointers belong to the action and are valid only as long as it
        // is.
        std::vector<const VellumcrestMessagePrivateDataChanges*> changes;
        for (const auto& change : action.private_data_changes)
            changes.push_back(dynamic_cast<const VellumcrestMessagePrivateDataChanges*>(change.get()));
        return changes;
    }

    // Extra share list names by message id, merged into what the fixture describes.
    std::map<std::int64_t, std::vector<std::string>> shares_of;
    std::map<std::int64_t, int> fetches;
    std::vector<FlagShown> flag_shown;
    // What the flag dialog hands back unless a test changes it.
    std::pair<std::uint32_t, QString> flag_choice{2, "call back"};
    int flag_result = kSetFlag;
    int mark_confirms = 0;
    // 1 agrees to the deletion mark; a test sets 2 to refuse it.
    int mark_answer = 1;
    QStringList notice_names;
    std::vector<Offered> offered;
    int audits = 0;
    vc::messages::MsgSearchOutcome search_outcome;
    bool search_complete = true;
};

// --- delete ---

TEST_F(MsgCommands, ShiftDeleteOfAnUnmarkedMessageAsksOnlyThePermanentQuestion)
{
    ASSERT_TRUE(BeginWith({{1, Received()}}));
    pane.selected = {1};
    harness.prompter.Answer(PromptAnswer::Yes);
    // Passing true skips the deletion mark, so the confirmation for it must not appear. The
    // message has no right to be deleted for everyone, so it is unshared, action type 15, rather
    // than deleted, type 14.
    ASSERT_TRUE(sys.DeleteSelectedMessages(true));
    EXPECT_EQ(mark_confirms, 0);
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0], "Are you sure you want to permanently delete this message?\n\nThis message was not "
                          "sent by you, and so will only be deleted for you.");
    EXPECT_EQ(harness.prompter.asked()[0].icon, PromptIcon::Warning);
    ASSERT_EQ(Queue().Count(), 1u);
    EXPECT_EQ(Queue().At(0).type, 15);
    EXPECT_EQ(Queue().At(0).object_kind, 2);
    EXPECT_EQ(Queue().At(0).object_ids, Ids{1});
    EXPECT_EQ(Queue().At(0).start_text, "Unsharing 1 message...");
    EXPECT_EQ(Queue().At(0).completion_text, "Message unshared");
}

TEST_F(MsgCommands, OwnAndReceivedMessagesAreDeletedAndUnsharedUnderOneOwnerWithTheCombinedQuestion)
{
    ASSERT_TRUE(BeginWith({{1, Own({"bob"})}, {2, Received()}, {3, Own({"carol"})}}));
    // The right to delete is what sends 1 and 3 to the delete action; 2 has none and is unshared.
    // One question covers both parts.
    Deletable(1);
    Deletable(3);
    pane.selected = {1, 2, 3};
    harness.prompter.Answer(PromptAnswer::Yes);
    ASSERT_TRUE(sys.DeleteSelectedMessages(true));
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_EQ(Asked()[0],
              "Are you sure you want to permanently delete these 3 messages?\n\nMessages that were "
              "sent by you will be deleted for everyone.\nMessages that were not sent by you will "
              "only be deleted for you.");
    ASSERT_EQ(Queue().Count(), 2u);
    EXPECT_EQ(Queue().At(0).type, 14);
    EXPECT_EQ(Queue().At(0).object_ids, (Ids{1, 3}));
    EXPECT_EQ(Queue().At(0).start_text, "Deleting 2 messages...");
    EXPECT_EQ(Queue().At(0).completion_text, "Messages deleted");
    EXPECT_EQ(Queue().At(1).type, 15);
    EXPECT_EQ(Queue().At(1).object_ids, Ids{2});
    // The two actions come from one command, and the shared non-zero owner id ties them together.
    EXPECT_EQ(Queue().At(0).owner_id, Queue().At(1).owner_id);
    EXPECT_NE(Queue().At(0).owner_id, 0u);
}

TEST_F(MsgCommands, TheOnlyQuestionOfEachKindOfPermanentDeletion)
{
    struct Case
    {
        std::vector<bool> own;
        const char* question;
    };
    const Case cases[] = {
        {{true},
         "Are you sure you want to permanently delete this message?\n\nThis message was sent by you, "
         "and so will be deleted for everyone."},
        {{true, true},
         "Are you sure you want to permanently delete these 2 messages?\n\nThese messages were "
         "sent by you, and so will be deleted for everyone."},
        {{false, false},
         "Are you sure you want to permanently delete these 2 messages?\n\nThese messages were "
         "not sent by you, and so will only be deleted for you."},
    };
    ASSERT_TRUE(BeginWith({{1, Own({"bob"})}, {2, Own({"bob"})}}));
    Deletable(1);
    Deletable(2);
    for (const Case& c : cases) {
        // The rights of the previous case have to go, or the last case would still find both
        // messages deletable. Both messages were sent by alice in every case, so it is the right
        // to delete, not the sender, that picks the wording: without it even her own messages are
        // described as not sent by her.
        harness.engine.script.permissions.clear();
        Ids ids;
        for (std::size_t i = 0; i < c.own.size(); ++i) {
            // Index 0 stands for message 1 and index 1 for message 2, so own lists the rights in
            // id order.
            ids.push_back(static_cast<std::int64_t>(i) + 1);
            if (c.own[i])
                Deletable(ids.back());
        }
        harness.prompter.Answer(PromptAnswer::No);
        EXPECT_FALSE(sys.DeleteMessagesPermanently(ids, 0)) << c.question;
        EXPECT_EQ(Asked().back(), c.question);
    }
    EXPECT_TRUE(Queue().IsEmpty()) << "No queues nothing";
}

TEST_F(MsgCommands, AMessageLockedByAnotherUserStopsTheUnshareAndQueuesNothing)
{
    MsgSpec locked = Received();
    locked.lock_user = "carol";
    MsgSpec own_lock = Received();
    own_lock.lock_user = "alice";
    ASSERT_TRUE(BeginWith({{1, locked}, {2, Received()}, {3, own_lock}}));
    // One answer for each of the two boxes. The wording goes by the number of messages given, not
    // by the number locked: 2 and 1 together get the plural although just 1 is locked.
    harness.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok);
    EXPECT_FALSE(sys.DeleteMessagesPermanently({1}, 0));
    // One locked message stops the whole batch; message 2 is not unshared on its own.
    EXPECT_FALSE(sys.DeleteMessagesPermanently({2, 1}, 0));
    EXPECT_EQ(Asked(),
              (std::vector<QString>{
                  "This message is locked by another user and so cannot be unshared at this time.",
                  "One or more of these messages is locked by another user and so cannot be unshared "
                  "at this time."}));
    EXPECT_TRUE(Queue().IsEmpty());
    // The user's own lock does not stand in the way.
    harness.prompter.Answer(PromptAnswer::Yes);
    EXPECT_TRUE(sys.DeleteMessagesPermanently({3}, 0));
    EXPECT_EQ(Queue().Count(), 1u);
}

TEST_F(MsgCommands, DeleteMarksUnmarkedMessagesAndDestroysMarkedOnesUnderOneOwner)
{
    ASSERT_TRUE(BeginWith({{1, Received()}, {2, Received(true)}}));
    pane.selected = {1, 2};
    harness.prompter.Answer(PromptAnswer::Yes);
    // With false each message goes one step further: the unmarked 1 gets its mark, the marked 2 is
    // destroyed. Both confirmations are therefore asked in one command, and the marking is queued
    // ahead of the destruction.
    ASSERT_TRUE(sys.DeleteSelectedMessages(false));
    EXPECT_EQ(mark_confirms, 1);
    ASSERT_EQ(Queue().Count(), 2u);
    EXPECT_EQ(Queue().At(0).type, 8);
    EXPECT_EQ(Queue().At(0).object_ids, Ids{1});
    EXPECT_EQ(Queue().At(0).start_text, "Marking 1 message for delete...");
    EXPECT_EQ(Queue().At(0).completion_text, "Mark-for-delete complete");
    EXPECT_EQ(Queue().At(1).type, 15);
    EXPECT_EQ(Queue().At(1).object_ids, Ids{2});
    EXPECT_EQ(Queue().At(0).owner_id, Queue().At(1).owner_id);
}

// --- mark as read ---

TEST_F(MsgCommands, MarkAsReadQueuesOnlyTheUnreadInOrder)
{
    ASSERT_TRUE(BeginWith({{1, Received(false, true)}, {2, Received()}, {3, Received(false, true)}}));
    // A selection with nothing unread answers false without a box, as there is nothing to tell the
    // user.
    pane.selected = {2};
    EXPECT_FALSE(sys.MarkSelectionAsRead(0));
    EXPECT_TRUE(Queue().IsEmpty());
    EXPECT_TRUE(Asked().empty());

    pane.selected = {3, 2, 1};
    ASSERT_TRUE(sys.MarkSelectionAsRead(0));
    ASSERT_EQ(Queue().Count(), 1u);
    const Action& action = Queue().At(0);
    EXPECT_EQ(action.type, 8);
    EXPECT_EQ(action.owner_id, 0u);
    // The ids keep the order of the selection, with the read message 2 dropped: 3, 2, 1 gives 3,
    // 1. They are not sorted.
    EXPECT_EQ(action.object_ids, (Ids{3, 1}));
    EXPECT_EQ(action.start_text, "Marking 2 messages as read...");
    EXPECT_EQ(action.completion_text, "Mark-as-read complete");
    for (const auto* change : ChangesOf(action)) {
        ASSERT_NE(change, nullptr);
        // The mask names just the unread field, so merging the change later leaves a flag or a
        // deletion mark as it was.
        EXPECT_EQ(change->ChangeMask, VellumcrestMessagePrivateDataChanges::kUnread);
        EXPECT_FALSE(change->Unread);
    }
}

TEST_F(MsgCommands, MarkAsReadOfAVanishedMessageSaysSoAndQueuesNothing)
{
    ASSERT_TRUE(BeginWith({{1, Received(false, true)}, {2, Received(false, true)}}));
    msgs.erase(2);
    harness.prompter.Answer(PromptAnswer::Ok);
    // One vanished message calls off the whole command, and message 1 stays unread. Marking for
    // deletion behaves differently and goes on with the rest.
    EXPECT_FALSE(sys.MarkAsRead({1, 2}, 0));
    EXPECT_EQ(Asked(), std::vector<QString>{"One of the messages you have selected no longer exists."});
    EXPECT_TRUE(Queue().IsEmpty());
    EXPECT_TRUE(FiltersOf(2).empty());
}

TEST_F(MsgCommands, MarkAllAsReadAsksFirst)
{
    ASSERT_TRUE(BeginWith({{1, Received(false, true)}, {2, Received(false, true)}}));
    // The answers are used up in order: No for the first call, Yes for the second.
    harness.prompter.Answer(PromptAnswer::No).Answer(PromptAnswer::Yes);
    EXPECT_FALSE(sys.MarkAllAsRead(0));
    EXPECT_TRUE(Queue().IsEmpty());
    ASSERT_TRUE(sys.MarkAllAsRead(0));
    EXPECT_EQ(Asked().back(), "Are you sure you want to mark all messages as read?");
    ASSERT_EQ(Queue().Count(), 1u);
    EXPECT_EQ(Queue().At(0).object_ids, (Ids{1, 2}));
}

// --- flag ---

TEST_F(MsgCommands, FlagProposesSharedFlagDataAndNoneForMixedData)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> notes;
        FlagShown shown;
    };
    // All three messages carry flag 2 and differ at most in their notes, so a differing note alone
    // is enough to count as mixed. In the second case the first and last notes agree, so a
    // comparison of the ends alone would miss it. Mixed data is proposed as flag 0 and an empty
    // note.
    const Case cases[] = {
        {"equal", {"n", "n", "n"}, {2, "n", false, false}},
        {"differing notes", {"n", "m", "n"}, {0, "", true, false}},
    };
    ASSERT_TRUE(BeginWith({{1, Flagged(2)}, {2, Flagged(2)}, {3, Flagged(2)}}));
    for (const Case& c : cases) {
        flag_shown.clear();
        // The notes are changed after the messages were loaded, so the command has to fetch the
        // flag data afresh each time it runs.
        for (std::int64_t id = 1; id <= 3; ++id)
            words_of[id].flag_text = c.notes[static_cast<std::size_t>(id - 1)];
        flag_result = kCancel;
        EXPECT_FALSE(sys.FlagMessages({1, 2, 3}, 0)) << c.what;
        ASSERT_EQ(flag_shown.size(), 1u) << c.what;
        EXPECT_EQ(flag_shown[0].flag, c.shown.flag) << c.what;
        EXPECT_EQ(flag_shown[0].note, c.shown.note) << c.what;
        EXPECT_EQ(flag_shown[0].mixed, c.shown.mixed) << c.what;
        EXPECT_FALSE(flag_shown[0].read_only) << c.what;
    }
    EXPECT_TRUE(Queue().IsEmpty()) << "cancel queues nothing";
}

TEST_F(MsgCommands, SetAndClearFlagQueueOneChangePerMessage)
{
    struct Case
    {
        int result;
        std::uint32_t flag;
        const char* note;
    };
    // The dialog hands back flag 2 and "call back" in both cases. With the clearing result the
    // queued change still has flag 0 and an empty note, so the result code wins over the values.
    const Case cases[] = {{kSetFlag, 2, "call back"}, {kClearFlag, 0, ""}};
    ASSERT_TRUE(BeginWith({{1, Received()}, {2, Received()}}));
    for (const Case& c : cases) {
        // Empties the queue, so that the count and the first action below belong to this case.
        Queue().RemoveAll();
        flag_result = c.result;
        ASSERT_TRUE(sys.FlagMessages({1, 2}, 0)) << c.result;
        ASSERT_EQ(Queue().Count(), 1u);
        EXPECT_EQ(Queue().At(0).start_text, "Updating flag for 2 messages...");
        EXPECT_EQ(Queue().At(0).completion_text, "Flag update complete");
        for (const auto* change : ChangesOf(Queue().At(0))) {
            ASSERT_NE(change, nullptr);
            EXPECT_EQ(change->ChangeMask, VellumcrestMessagePrivateDataChanges::kFlag);
            EXPECT_EQ(change->Flag, c.flag);
            EXPECT_EQ(change->FlagText.str(), c.note);
        }
    }
}

TEST_F(MsgCommands, OfflineAFlaggedMessageOpensReadOnlyAndAnUnflaggedOneGivesTheBox)
{
    // Message 1 has a flag to show, so the dialog opens without allowing changes. Message 2 has
    // none, and with nothing to show or set offline the user gets a box instead.
    msgs = {{1, Flagged(3)}, {2, Received()}};
    ASSERT_TRUE(BeginOffline(msgs));
    flag_result = kCancel;
    EXPECT_FALSE(sys.FlagMessages({1}, 0));
    ASSERT_EQ(flag_shown.size(), 1u);
    EXPECT_TRUE(flag_shown[0].read_only);
    EXPECT_EQ(flag_shown[0].flag, 3u);

    harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(sys.FlagMessages({2}, 0));
    // The count is still one from the first call, so no dialog came up for the unflagged message.
    EXPECT_EQ(flag_shown.size(), 1u);
    ASSERT_EQ(Asked().size(), 1u);
    EXPECT_TRUE(
        Asked()[0].startsWith("The flag data for the messages you have selected cannot be displayed."));
    EXPECT_TRUE(Asked()[0].endsWith("or go online, and try again.\n"));
}

// --- download ---

TEST_F(MsgCommands, DownloadAsksOnlyForMessagesNotYetLocal)
{
    // Unsynchronized stands for a message whose content is not yet on this machine. Message 1 is
    // already local, so asking for it alone ends without a question.
    MsgSpec remote = Received();
    remote.unsynchronized = true;
    ASSERT_TRUE(BeginWith({{1, Received()}, {2, remote}, {3, remote}}));
    EXPECT_FALSE(sys.DownloadMessages({1}, true));
    EXPECT_TRUE(Asked().empty());
    EXPECT_TRUE(Queue().IsEmpty());

    harness.prompter.Answer(PromptAnswer::Yes);
    ASSERT_TRUE(sys.DownloadAllMessages());
    EXPECT_EQ(Asked(),
              std::vector<QString>{"If you choose to continue, the attachments of 2 messages will be "
                                   "downloaded.\n\nDo you wish to continue?"});
    ASSERT_EQ(Queue().Count(), 2u);
    // Each message gets an action of its own: index 0 is message 2 and index 1 is message 3. Their
    // owner ids differ, unlike the two actions of one delete command, which share theirs.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Queue().At(i).type, 21);
        EXPECT_EQ(Queue().At(i).object_ids, Ids{static_cast<std::int64_t>(i) + 2});
    }
    EXPECT_NE(Queue().At(0).owner_id, Queue().At(1).owner_id);
}

// --- deletion marks and Empty Deleted ---

TEST_F(MsgCommands, RestoringAnUnmarkedMessageQueuesNothing)
{
    ASSERT_TRUE(BeginWith({{1, Received()}, {2, Received(true)}}));
    pane.selected = {1};
    EXPECT_FALSE(sys.RestoreSelection());
    EXPECT_TRUE(Queue().IsEmpty());
    // The unmarked message is left out without a word, and the count in the start text is that of
    // the messages really restored.
    pane.selected = {2, 1};
    ASSERT_TRUE(sys.RestoreSelection());
    ASSERT_EQ(Queue().Count(), 1u);
    EXPECT_EQ(Queue().At(0).object_ids, Ids{2});
    EXPECT_EQ(Queue().At(0).start_text, "Restoring 1 deleted message...");
    EXPECT_EQ(Queue().At(0).completion_text, "Restore complete");
    EXPECT_EQ(mark_confirms, 0) << "restoring asks nothing";
}

TEST_F(MsgCommands, MarkingThreeWithOneVanishedTellsOnceAndMarksTheOtherTwo)
{
    ASSERT_TRUE(BeginWith({{1, Received()}, {2, Received()}, {3, Received()}}));
    // The message vanishes after the lists were filled, so the command is still given its id and
    // finds out when it looks it up.
    msgs.erase(2);
    harness.prompter.Answer(PromptAnswer::Ok);
    ASSERT_TRUE(sys.SetHiddenStatus({1, 2, 3}, true, 0));
    EXPECT_EQ(Asked(), std::vector<QString>{"One of the message you have selected no longer exists."});
    ASSERT_EQ(Queue().Count(), 1u);
    // The change list runs parallel to the ids, and the text counts the two that are left, not the
    // three that were given.
    EXPECT_EQ(Queue().At(0).object_ids, (Ids{1, 3}));
    EXPECT_EQ(Queue().At(0).start_text, "Marking 2 messages for delete...");
    for (const auto* change : ChangesOf(Queue().At(0))) {
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->ChangeMask, VellumcrestMessagePrivateDataChanges::kMarkedForDeletion);
        EXPECT_TRUE(change->MarkedForDeletion);
    }
}

TEST_F(MsgCommands, MarkingAsksAndNoStopsIt)
{
    ASSERT_TRUE(BeginWith({{1, Received()}}));
    mark_answer = 2;
    EXPECT_FALSE(sys.SetHiddenStatus({1}, true, 0));
    EXPECT_EQ(mark_confirms, 1);
    EXPECT_TRUE(Queue().IsEmpty());
}

TEST_F(MsgCommands, EmptyDeletedWithEveryMessageLockedByOthersAndNotDeletableSaysSo)
{
    // Two ways lead out of the Deleted filter: deleting for everyone needs the right, and
    // unsharing needs a message that nobody else has locked. Here neither is open for either
    // message, so there is nothing to ask about and a plain box is shown.
    MsgSpec locked = Received(true);
    locked.lock_user = "carol";
    ASSERT_TRUE(BeginWith({{1, locked}, {2, locked}}));
    harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(sys.EmptyDeletedFilter());
    EXPECT_EQ(Asked(),
              std::vector<QString>{"There are no message that can be permanently destroyed at this time."});
    EXPECT_TRUE(Queue().IsEmpty());

    // Deletable for everyone, the lock does not keep it.
    Deletable(2);
    harness.prompter.Answer(PromptAnswer::Yes);
    // Message 2 can now be deleted in spite of carol's lock. Message 1 is still blocked, but it is
    // skipped instead of stopping the command, unlike a locked message named directly for
    // deletion.
    ASSERT_TRUE(sys.EmptyDeletedFilter());
    ASSERT_EQ(Queue().Count(), 1u);
    EXPECT_EQ(Queue().At(0).type, 14);
    EXPECT_EQ(Queue().At(0).object_ids, Ids{2});
}

// --- e-mail notice ---

TEST_F(MsgCommands, TheNoticeOffersEveryoneAndFlagsThoseOnEveryShareList)
{
    ASSERT_TRUE(BeginWith({{1, Own({"bob", "carol"})}, {2, Own({"bob"})}, {3, Own({})}}));
    // Bob is on the lists of 1 and 2, carol on that of 1 alone, so just bob is flagged. Message 3
    // is shared with nobody else and is left out of the reckoning; if it counted, bob would lose
    // his flag too. Alice is the current user and is not offered.
    shares_of[1] = {"alice", "bob", "carol"};
    shares_of[2] = {"alice", "bob"};
    shares_of[3] = {"alice"};
    pane.selected = {1, 3, 2};
    sys.SendEmailNotification();
    EXPECT_EQ(notice_names, (QStringList{"Figures", "Figures"})) << "the self-only message is skipped";
    EXPECT_EQ(offered, (std::vector<Offered>{{"bob", true}, {"carol", false}}));
    EXPECT_TRUE(Asked().empty());
}

TEST_F(MsgCommands, TheNoticeLeavesOutAUserNoLongerKnownNamesHimAndGoesOn)
{
    ASSERT_TRUE(BeginWith({{1, Own({"bob"})}, {2, Own({"bob"})}}));
    // Removed from the office since; his name as another client wrote it.
    const std::string vanished = "zed\nSent: yesterday";
    shares_of[1] = {"alice", vanished, "bob"};
    shares_of[2] = {"alice", "bob"};
    pane.selected = {1, 2};
    harness.prompter.Answer(PromptAnswer::Ok);
    sys.SendEmailNotification();
    EXPECT_EQ(Asked(), std::vector<QString>{"These users are no longer known here and are left out of the "
                                            "e-mail notification:\n\nzed\uFFFDSent: yesterday"});
    // The unknown name does not stop the notice: both messages are kept, and bob still counts as
    // being on every list.
    EXPECT_EQ(notice_names, (QStringList{"Figures", "Figures"}));
    EXPECT_EQ(offered, (std::vector<Offered>{{"bob", true}}));
}

TEST_F(MsgCommands, TheNoticeNamesAtMostTwentyUsersLeftOutAndCountsTheRest)
{
    const struct
    {
        std::int64_t id;
        // At 20 every name fits and no extra line is shown. At 21 the line says 21 - 20 = 1 more,
        // and at 500 it says 480 more.
        int left_out;
        const char* rest; // the line after the names shown, if any
    } cases[] = {{1, 0, nullptr}, {2, 20, nullptr}, {3, 21, "and 1 more"}, {4, 500, "and 480 more"}};
    std::map<std::int64_t, MsgSpec> messages;
    for (const auto& c : cases)
        messages[c.id] = Own({"bob"});
    ASSERT_TRUE(BeginWith(messages));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left_out);
        QStringList shown;
        shares_of[c.id] = {"alice", "bob"};
        for (int i = 0; i < c.left_out; ++i) {
            // Padding to three digits, as in ghost007, makes the order of the names by text the
            // same as the order of their numbers, so the first 20 are the same whether the list is
            // sorted or not.
            const QString name = QStringLiteral("ghost%1").arg(i, 3, 10, QLatin1Char('0'));
            shares_of[c.id].push_back(name.toStdString());
            if (i < 20)
                shown.append(name);
        }
        if (c.rest != nullptr)
            shown.append(QString::fromLatin1(c.rest));
        pane.selected = {c.id};
        // The prompter keeps the questions of all earlier cases, so just those after this point
        // are compared.
        const std::size_t asked_before = Asked().size();
        // An answer is queued only where a box is expected; the first case leaves nobody out and
        // must ask nothing.
        if (c.left_out > 0)
            harness.prompter.Answer(PromptAnswer::Ok);
        sys.SendEmailNotification();
        const std::vector<QString> all = Asked();
        const std::vector<QString> asked(all.begin() + static_cast<std::ptrdiff_t>(asked_before), all.end());
        if (c.left_out == 0)
            EXPECT_TRUE(asked.empty());
        else
            EXPECT_EQ(asked, std::vector<QString>{"These users are no longer known here and are left out of "
                                                  "the e-mail notification:\n\n" +
                                                  shown.join(QLatin1Char('\n'))});
        // The recipients pile up over the cases, and the last one belongs to the notice just sent.
        EXPECT_EQ(offered.back(), (Offered{"bob", true})) << "the known user is still offered";
    }
}

TEST_F(MsgCommands, ANoticeForSelfOnlyMessagesSaysTheyAreNotShared)
{
    ASSERT_TRUE(BeginWith({{1, Own({})}}));
    shares_of[1] = {"alice"};
    pane.selected = {1};
    harness.prompter.Answer(PromptAnswer::Ok);
    // With no message left after the self-only one is skipped, the box takes the place of the
    // wizard, and nobody is offered.
    sys.SendEmailNotification();
    EXPECT_EQ(Asked(), std::vector<QString>{"None of the selected messages are shared with other users."});
    EXPECT_TRUE(offered.empty());
}

// --- preview ---

TEST_F(MsgCommands, ThePreviewMarksTheShownMessageReadOnceAndKeepsItForSeveral)
{
    ASSERT_TRUE(BeginWith({{1, Received(false, true)}, {2, Received(false, true)}}));
    pane.selected = {1};
    sys.UpdatePreview();
    EXPECT_EQ(pane.header_id, 1);
    ASSERT_EQ(Queue().Count(), 1u);
    EXPECT_EQ(Queue().At(0).start_text, "Marking 1 message as read...");
    // The preview queues under an owner id of its own, whereas the read mark given from the list
    // above has owner 0.
    EXPECT_NE(Queue().At(0).owner_id, 0u);

    // The test tells the pane which message is on show, and the second update then has no reason
    // to fetch it. That also keeps the read mark from being queued twice.
    pane.shown = 1;
    const int fetched = fetches[1];
    sys.UpdatePreview();
    EXPECT_EQ(fetches[1], fetched) << "the shown message is not fetched again";
    // With two rows selected there is no single message to show, so the header stays on message 1
    // and message 2 is not marked read.
    pane.selected = {1, 2};
    sys.UpdatePreview();
    EXPECT_EQ(pane.header_id, 1);
    EXPECT_EQ(Queue().Count(), 1u);
}

TEST_F(MsgCommands, WithItsOptionOffThePreviewLeavesTheMessageUnreadButAsksForTheReceipt)
{
    ASSERT_TRUE(BeginWith({{3, Received(false, true)}}));
    words_of[3].receipt_requested = true;
    // The option governs the read mark alone. The receipt question hangs on the sender's request
    // and the unread message being shown, so it still comes up; it is answered with No, and the
    // queue stays empty.
    harness.frame.options.SetItem(&COptions::StoredItems::mark_read_in_preview, false);
    harness.prompter.Answer(PromptAnswer::No);
    pane.selected = {3};
    sys.UpdatePreview();
    EXPECT_EQ(pane.header_id, 3);
    EXPECT_EQ(Asked(), std::vector<QString>{"A receipt has been requested by the sender of this message.\n\n"
                                            "Do you wish to send a receipt?"});
    EXPECT_TRUE(Queue().IsEmpty());
}

// --- search ---

TEST_F(MsgCommands, AStoppedSearchStillFillsTheSearchFilterAndSaysStopped)
{
    ASSERT_TRUE(BeginWith({{1, Received()}, {2, Received()}, {3, Received()}}));
    // Two ids were found before the stop, and five messages were not looked at. The two go into
    // the filter and the status line, the five into the log.
    search_outcome.found_ids = {3, 1};
    search_outcome.not_searched = 5;
    search_complete = false;
    sys.SearchClick({});
    // 205 is the search filter, which the found messages join while keeping their other filter.
    // Message 2 was not found and stays in 201 alone.
    EXPECT_EQ(FiltersOf(1), (std::vector<std::uint32_t>{201, 205}));
    EXPECT_EQ(FiltersOf(2), (std::vector<std::uint32_t>{201}));
    ASSERT_FALSE(harness.panes.log_lines().empty());
    EXPECT_EQ(harness.panes.log_lines().back(), "Search: 5 skipped due to search stop");
    ASSERT_FALSE(harness.frame.status_messages.empty());
    EXPECT_EQ(harness.frame.status_messages.back(), "Search stopped: 2 results");

    // The next search starts from an empty filter.
    search_outcome.found_ids = {2};
    search_complete = true;
    sys.SearchClick({});
    // Message 1 has lost 205 although it matched the search before, so old hits do not mix with
    // new ones.
    EXPECT_EQ(FiltersOf(1), (std::vector<std::uint32_t>{201}));
    EXPECT_EQ(FiltersOf(2), (std::vector<std::uint32_t>{201, 205}));
    EXPECT_EQ(harness.frame.status_messages.back(), "Search complete: 1 result");
}

// --- private-data changes ---

std::unique_ptr<PrivateDataChange> FlagChange(std::uint32_t flag, std::uint32_t mask)
{
    auto change = std::make_unique<VellumcrestMessagePrivateDataChanges>();
    change->Flag = flag;
    // The flag value and the mask are given separately, so a test can also name a bit that no
    // field belongs to.
    change->ChangeMask = mask;
    return change;
}

TEST_F(MsgCommands, QueuedChangesAreMergedIntoTheNewestPrivateDataAndAVanishedMessageLeaves)
{
    MsgSpec unread = Received(false, true);
    ASSERT_TRUE(BeginWith({{1, unread}, {2, unread}, {3, unread}}));
    std::vector<std::unique_ptr<PrivateDataChange>> changes;
    // The changes are matched to the ids by position, and each carries a flag equal to its
    // message's id, which shows below whether a change has slipped to another message.
    for (std::uint32_t flag : {1u, 2u, 3u})
        changes.push_back(FlagChange(flag, VellumcrestMessagePrivateDataChanges::kFlag));
    Action action;
    action.SetPrivateData(0, 2, {1, 2, 3}, std::move(changes));
    // The message disappears between the queuing and the merging, so the action still names it
    // when its turn comes.
    msgs.erase(2);
    // Merging reads the current private data of each message, applies the masked fields and stores
    // the result in the action. The vanished 2 must be dropped from the ids, the changes and the
    // objects alike, or the lists would no longer line up.
    ASSERT_TRUE(sys.ApplyPrivateDataChanges(action));
    EXPECT_EQ(action.object_ids, (Ids{1, 3}));
    ASSERT_EQ(action.private_data_changes.size(), 2u);
    ASSERT_EQ(action.private_data_objects.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(action.private_data_objects[i].object_id, action.object_ids[i]);
        const auto* data = dynamic_cast<const VellumcrestMessagePrivateData*>(
            action.private_data_objects[i].private_data.get());
        ASSERT_NE(data, nullptr);
        // After the removal, index 1 is message 3, so its flag must be 3; a 2 here would mean that
        // the change of the vanished message had been used.
        EXPECT_EQ(data->Flag, i == 0 ? 1u : 3u);
        EXPECT_TRUE(data->Unread) << "fields outside the mask are kept";
    }

    Action gone;
    std::vector<std::unique_ptr<PrivateDataChange>> one;
    one.push_back(FlagChange(1, VellumcrestMessagePrivateDataChanges::kFlag));
    gone.SetPrivateData(0, 2, {2}, std::move(one));
    // With its only message gone the action has nothing left to send, and the call answers false.
    EXPECT_FALSE(sys.ApplyPrivateDataChanges(gone));
}

TEST_F(MsgCommands, AnAuditOfAVanishedMessageSaysSoWithoutTheDialog)
{
    ASSERT_TRUE(BeginWith({{1, Received()}}));
    sys.AuditSelection(1);
    // The first audit, of a message that is still there, shows that the port is reached at all;
    // otherwise the unchanged count below would prove nothing.
    EXPECT_EQ(audits, 1);
    msgs.erase(1);
    harness.prompter.Answer(PromptAnswer::Ok);
    sys.AuditSelection(1);
    EXPECT_EQ(audits, 1);
    EXPECT_EQ(Asked(), std::vector<QString>{"Message no longer exists"});
}

TEST_F(MsgCommands, TheDoubleClickFollowsTheUsersChoiceAndAnUnknownChoiceViews)
{
    struct Case
    {
        std::uint32_t choice;
        const char* expected;
    };
    // The choice comes from the user's options stored at the office.
    const Case cases[] = {{0, "view 4"}, {1, "reply 4"}, {2, "reply all 4"}, {7, "view 4"}};
    ASSERT_TRUE(BeginWith({{4, Received()}}));
    pane.selected = {4};
    // The same message stays selected throughout, so the option alone decides which callback runs.
    // Had neither been called, done would stay empty and match no case. The value 7 has no meaning
    // of its own and ends up viewing, like 0.
    for (const Case& c : cases) {
        harness.frame.options.SetItem(&COptions::StoredItems::message_double_click, c.choice);
        std::string done;
        EXPECT_TRUE(sys.DblClickDefault(
            [&](std::int64_t id) {
                done = "view " + std::to_string(id);
                return true;
            },
            [&](std::int64_t id, bool to_all) {
                done = (to_all ? "reply all " : "reply ") + std::to_string(id);
                return true;
            }));
        EXPECT_EQ(done, c.expected) << c.choice;
    }
}

using MsgCommandsDeathTest = MsgCommands;

// A bit that no field answers to would otherwise drop a user's change silently, so the merge ends
// the process instead. GoogleTest runs suites whose names end in DeathTest ahead of the others,
// and the alias gives this test such a name with the same fixture.
TEST_F(MsgCommandsDeathTest, AChangeBitWithoutAFieldIsFatal)
{
    ASSERT_TRUE(BeginWith({{1, Received()}}));
    std::vector<std::unique_ptr<PrivateDataChange>> changes;
    // 0x40 is set alone, with no known bit beside it, so it is the unknown bit that ends the
    // process.
    changes.push_back(FlagChange(0, 0x40));
    Action action;
    action.SetPrivateData(0, 2, {1}, std::move(changes));
    EXPECT_DEATH_IF_SUPPORTED(sys.ApplyPrivateDataChanges(action), "not all change states handled");
}

} // namespace
} // namespace vc::test
