// The Check Out command: which selected documents it refuses (with the
// counted question or the message), and the one lock request it queues.
#include "commands_fixture.h"

#include <gtest/gtest.h>

namespace vc::test::check_out_test {
namespace {

using commands_fixture::CommandsFixture;
using Ids = std::vector<std::int64_t>;

// CheckOutCommand shows this when no selected document is left to lock.
const QString kNoneText = QStringLiteral("You cannot check out any of the selected documents because "
                                         "either\nyou do not have sufficient permissions "
                                         "or because they are\ncurrently locked by other users.\n\n");
// %1 takes the number of refused documents, and the answer decides whether the others are still
// locked.
const QString kSomeText = QStringLiteral(
    "You cannot check out %1 of the selected documents.\nThis is because either you do not have sufficient "
    "permissions,\nor because they are currently locked by other users.\n\nDo you wish to continue without "
    "these documents?");
// This text and the next come from CheckOutDocuments, which refuses a list outright and does not
// offer to go on without some of it.
const QString kNoPermissionText = QStringLiteral(
    "In order to check out a document, you must have at least lock permission (Author "
    "access).\n\nPlease try again, selecting only documents for which you have the required access.");
const QString kLockedElsewhereText = QStringLiteral(
    "In order to complete this action, you must be able to obtain locks on all of the selected "
    "documents.\n\nCurrently one or more of the selected documents is checked out by someone else.\n\nPlease "
    "try again when the documents are unlocked.");

// Both documents are lockable but already locked on this side, so nothing is left to request. The
// command returns false with no prompt, no queued action and no pump message.
TEST(CheckOut, DocumentsAlreadyCheckedOutHereQueueNothingAndSayNothing)
{
    CommandsFixture f;
    ASSERT_TRUE(f.Begin());
    f.Lockable(1);
    f.Lockable(2);
    f.harness.engine.script.locally_locked_objects = {1, 2};
    f.pane.selected = {1, 2};
    EXPECT_FALSE(f.doc.CheckOutCommand(0));
    EXPECT_TRUE(f.Queue().IsEmpty());
    EXPECT_TRUE(f.harness.prompter.asked().empty());
    EXPECT_EQ(f.PumpMessages(), 0u);
}

// With document 2 held by bob, the command asks once and then follows the answer. Ok returns true
// and queues a lock for 1 and 3; Cancel returns false and queues nothing, not even for the free
// documents.
TEST(CheckOut, OneOfThreeLockedElsewhereIsNamedAndOkLocksTheOthers)
{
    for (const PromptAnswer answer : {PromptAnswer::Ok, PromptAnswer::Cancel}) {
        SCOPED_TRACE(answer == PromptAnswer::Ok ? "ok" : "cancel");
        CommandsFixture f;
        ASSERT_TRUE(f.Begin());
        for (const std::int64_t id : {1, 2, 3})
            f.Lockable(id);
        f.LockedBy(2, "bob");
        f.pane.selected = {1, 2, 3};
        f.harness.prompter.Answer(answer);
        EXPECT_EQ(f.doc.CheckOutCommand(0), answer == PromptAnswer::Ok);
        ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
        // The 1 is the count of refused documents, not an id: the refused one is document 2.
        EXPECT_EQ(f.harness.prompter.asked()[0].text, kSomeText.arg(1));
        EXPECT_EQ(f.harness.prompter.asked()[0].buttons, PromptButtons::OkCancel);
        if (answer == PromptAnswer::Cancel) {
            EXPECT_TRUE(f.Queue().IsEmpty());
            continue;
        }
        ASSERT_EQ(f.Queue().Count(), 1u);
        const Action& lock = f.Queue().At(0);
        EXPECT_EQ(lock.type, 10);
        EXPECT_EQ(lock.object_kind, 1);
        // The refused id drops out and the others keep the order of the selection; the start text
        // counts these two, not the three selected.
        EXPECT_EQ(lock.object_ids, (Ids{1, 3}));
        EXPECT_EQ(lock.start_text, "Locking 2 documents...");
        EXPECT_EQ(lock.completion_text, "Check-out complete");
        EXPECT_NE(lock.owner_id, 0u);
        // The command posts the pump message itself, unlike CheckOutDocuments, which leaves that
        // to its caller.
        EXPECT_EQ(f.PumpMessages(), 1u);
    }
}

// The two documents are blocked for different reasons, one by the lock of bob and one by the
// missing permission. Since none remains, the message replaces the counted question, and even an
// Ok leaves the queue empty.
TEST(CheckOut, EveryDocumentBlockedShowsTheMessage)
{
    CommandsFixture f;
    ASSERT_TRUE(f.Begin());
    f.Lockable(1);
    f.LockedBy(1, "bob");
    // Known, but alice may not lock it.
    f.KnowDocument(2, "Report.odt", false);
    f.pane.selected = {1, 2};
    f.harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(f.doc.CheckOutCommand(0));
    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{kNoneText});
    EXPECT_TRUE(f.Queue().IsEmpty());
}

// CheckOutDocuments is called directly here. One document that is not permitted or is locked by
// someone else rejects the whole list, while ids locked here or without information drop out
// silently. So {1, 4, 9} queues just {1}, and {1, 5} queues nothing although 1 is free.
TEST(CheckOut, QueuingRefusesTheWholeListAndDropsWhatIsLockedHereOrGone)
{
    struct Case
    {
        const char* name;
        Ids ids;
        bool queued;
        Ids locked;
        QString message;
    };
    const std::vector<Case> cases = {
        {"free, mine and gone", {1, 4, 9}, true, {1}, {}},
        {"one not permitted", {1, 5}, false, {}, kNoPermissionText},
        {"one locked by bob", {1, 6}, false, {}, kLockedElsewhereText},
        {"only mine", {4}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsFixture f;
        ASSERT_TRUE(f.Begin());
        // The ids mean the same in every case: 1 is free, 4 is locked here, 5 lacks the
        // permission, 6 is locked by bob and 9 has no information.
        f.Lockable(1);
        f.Lockable(4);
        f.harness.engine.script.locally_locked_objects = {4};
        f.KnowDocument(5, "Locked away.odt", false);
        f.Lockable(6);
        f.LockedBy(6, "bob");
        // 9 is known to the permission question only: its information is gone.
        f.harness.engine.script.permissions.insert({"can_lock_object", 9});
        if (!c.message.isEmpty())
            f.harness.prompter.Answer(PromptAnswer::Ok);
        // The owner is drawn before the call so that the queued record can be compared with it
        // below.
        const std::uint32_t owner = f.central->Pump().NewOwnerID();
        EXPECT_EQ(f.doc.CheckOutDocuments(c.ids, owner), c.queued);
        EXPECT_EQ(f.PromptTexts(),
                  c.message.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.message});
        ASSERT_EQ(f.Queue().Count(), c.queued ? 1u : 0u);
        if (c.queued) {
            EXPECT_EQ(f.QueuedIds(), c.locked);
            EXPECT_EQ(f.Queue().At(0).owner_id, owner);
            // The text counts what is left after the drop: 1 document, although three ids were
            // passed.
            EXPECT_EQ(f.Queue().At(0).start_text, "Locking 1 document...");
        }
        // The caller owns the requests and pumps them.
        EXPECT_EQ(f.PumpMessages(), 0u);
    }
}

} // namespace
} // namespace vc::test::check_out_test
