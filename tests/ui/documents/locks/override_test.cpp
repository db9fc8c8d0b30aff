// Override Check Out: which locks the user may break, the per-document
// question, the delete question for documents without a complete version,
// and the unlock and delete requests queued.
#include "locks_fixture.h"

#include <gtest/gtest.h>

namespace vc::test::override_test {
namespace {

using locks_fixture::Ids;
using locks_fixture::LocksFixture;

// Checks Override, which turns a list of document ids into at most two queued requests. It keeps
// the documents whose locks others hold and this user may break, and asks about them from the last
// to the first. Those without a complete version then need a second consent, because unlocking
// deletes them. What remains becomes a type 11 unlock and a type 14 delete. A false return goes
// with an empty queue. HeldBy sets up the locks, lock_answers scripts the lock question and the
// prompter scripts the plain message boxes.
const QString kCannotOverrideText = QStringLiteral("You cannot override the lock on any of these documents.");
const QString kDeleteQuestion = QStringLiteral(
    "Because this document does not have a complete version, it will be deleted if unlocked:\n\n%1\n\nDo you "
    "wish to override the lock and delete this document?");

// If no document in the list qualifies, the user gets one message for them all and the lock
// question is never shown.
TEST(Override, DocumentsWhoseLocksCannotBeBrokenAreRefusedWithTheMessage)
{
    struct Case
    {
        const char* name;
        std::function<void(LocksFixture&)> setup;
    };
    const std::vector<Case> cases = {
        {"checked out here",
         [](LocksFixture& f) {
             f.harness.engine.script.locally_locked_objects = {1, 2};
         }},
        {"not locked", [](LocksFixture&) {}},
        {"held by bob without the override right",
         [](LocksFixture& f) {
             f.harness.engine.script.remote_lock_users = {{1, "bob"}, {2, "bob"}};
             f.harness.engine.script.permissions.clear();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocksFixture f;
        ASSERT_TRUE(f.Begin());
        f.KnowDocument(1, "Plan.odt", false);
        f.KnowDocument(2, "Budget.ods", false);
        // Both rights are granted by default, so the first two cases are refused for the state of
        // the lock and not for a missing right. The setup runs afterwards so that the third case
        // can take the rights away.
        f.harness.engine.script.permissions = {{"can_override_object_lock", 1},
                                               {"can_override_object_lock", 2}};
        c.setup(f);
        f.harness.prompter.Answer(PromptAnswer::Ok);
        EXPECT_FALSE(f.doc.Override({1, 2}, 0));
        EXPECT_EQ(f.PromptTexts(), std::vector<QString>{kCannotOverrideText});
        EXPECT_EQ(f.harness.prompter.asked()[0].icon, PromptIcon::Information);
        EXPECT_TRUE(f.dialogs.lock_prompts.empty());
        EXPECT_TRUE(f.Queue().IsEmpty());
        EXPECT_EQ(f.PumpMessages(), 0u);
    }
}

// A single scripted answer has to do for five documents.
TEST(Override, YesToAllOnTheFirstOfFiveAsksNoMore)
{
    LocksFixture f;
    ASSERT_TRUE(f.Begin());
    for (const std::int64_t id : {1, 2, 3, 4, 5})
        f.HeldBy(id, "bob");
    f.dialogs.lock_answers = {kIdYesToAll};
    EXPECT_TRUE(f.doc.Override({1, 2, 3, 4, 5}, 0));

    ASSERT_EQ(f.dialogs.lock_prompts.size(), 1u);
    const auto& prompt = f.dialogs.lock_prompts[0];
    EXPECT_EQ(prompt.kind, locks_fixture::LockPrompt::kOverride);
    // The questions start at the end of the list, so document 5 is the one asked about.
    EXPECT_EQ(prompt.subject, "Doc5.odt");
    EXPECT_EQ(prompt.lock_holder, "bob");
    EXPECT_TRUE(prompt.several);
    ASSERT_EQ(f.Queue().Count(), 1u);
    const Action& unlock = f.Queue().At(0);
    EXPECT_EQ(unlock.type, 11);
    EXPECT_EQ(unlock.object_kind, 1);
    // The request keeps the caller's order although the questions run backwards.
    EXPECT_EQ(unlock.object_ids, (Ids{1, 2, 3, 4, 5}));
    EXPECT_EQ(unlock.start_text, "Overriding 5 document locks...");
    EXPECT_EQ(unlock.completion_text, "Documents unlocked");
    EXPECT_TRUE(f.harness.prompter.asked().empty());
    // With owner 0 the controller posts the pump message itself. A caller with its own owner gets
    // none, as the mixed case below shows.
    EXPECT_EQ(f.PumpMessages(), 1u);
}

TEST(Override, EachAnswerKeepsDropsOrCallsOffTheDocuments)
{
    struct Case
    {
        const char* name;
        std::vector<int> answers; // the second document is asked first
        bool queued;
        Ids unlocked;
    };
    // In "no to the second" the first answer belongs to document 2: kIdSkipFile drops it,
    // kPromptOk then keeps document 1, and {1} is queued. Cancel and a killed prompt need one
    // answer only, as they call off the whole command, including documents not yet asked about.
    const std::vector<Case> cases = {
        {"yes to both", {kPromptOk, kPromptOk}, true, {1, 2}},
        {"no to the second", {kIdSkipFile, kPromptOk}, true, {1}},
        {"cancel", {kPromptCancel}, false, {}},
        {"session ended", {kPromptKilled}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocksFixture f;
        ASSERT_TRUE(f.Begin());
        f.HeldBy(1, "bob");
        f.HeldBy(2, "carol");
        f.dialogs.lock_answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(f.doc.Override({1, 2}, 0), c.queued);
        // As many questions as answers: after a cancel or a killed prompt nothing more is asked.
        EXPECT_EQ(f.dialogs.lock_prompts.size(), c.answers.size());
        EXPECT_EQ(f.dialogs.lock_prompts[0].lock_holder, "carol");
        if (!c.queued) {
            EXPECT_TRUE(f.Queue().IsEmpty());
            continue;
        }
        ASSERT_EQ(f.Queue().Count(), 1u);
        EXPECT_EQ(f.QueuedIds(), c.unlocked);
    }
}

// One lock out of reach does not refuse the whole command. Document 2 falls out and the text
// counts what is left, 2 of the 3.
TEST(Override, ALockTheUserMayNotBreakLeavesTheOthersInTheRequest)
{
    LocksFixture f;
    ASSERT_TRUE(f.Begin());
    f.HeldBy(1, "bob");
    f.HeldBy(2, "carol", false);
    f.HeldBy(3, "bob");
    f.dialogs.lock_answers = {kIdYesToAll};
    EXPECT_TRUE(f.doc.Override({1, 2, 3}, 0));
    ASSERT_EQ(f.Queue().Count(), 1u);
    EXPECT_EQ(f.QueuedIds(), (Ids{1, 3}));
    EXPECT_EQ(f.Queue().At(0).start_text, "Overriding 2 document locks...");
}

// Yes to All covers the lock questions only; deleting still needs its own consent. Cancel there
// also calls off documents 1 and 3, which had been agreed to.
TEST(Override, CancelAtTheDeleteQuestionQueuesNothing)
{
    LocksFixture f;
    ASSERT_TRUE(f.Begin());
    f.HeldBy(1, "bob");
    // The 0 leaves the document without a complete version, which is what brings up the delete
    // question.
    f.HeldBy(2, "bob", true, 0, "Draft.odt");
    f.HeldBy(3, "bob");
    f.dialogs.lock_answers = {kIdYesToAll};
    f.harness.prompter.Answer(PromptAnswer::Cancel);
    EXPECT_FALSE(f.doc.Override({1, 2, 3}, 0));
    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{kDeleteQuestion.arg("Draft.odt")});
    // Cancel is offered because there are several documents; for a single one the box has only Yes
    // and No.
    EXPECT_EQ(f.harness.prompter.asked()[0].buttons, PromptButtons::YesNoCancel);
    EXPECT_TRUE(f.Queue().IsEmpty());
    EXPECT_EQ(f.PumpMessages(), 0u);
}

// The list is split by complete version: 1 and 3 are unlocked, 2 is deleted. Both requests must
// carry the owner passed in, or the caller could not pump them as its own.
TEST(Override, AMixGivesOneUnlockAndOneDeleteOfTheCallersOwner)
{
    LocksFixture f;
    ASSERT_TRUE(f.Begin());
    f.HeldBy(1, "bob");
    f.HeldBy(2, "bob", true, 0, "Draft.odt");
    f.HeldBy(3, "bob");
    f.dialogs.lock_answers = {kIdYesToAll};
    f.harness.prompter.Answer(PromptAnswer::Yes);
    const std::uint32_t owner = f.central->Pump().NewOwnerID();
    EXPECT_TRUE(f.doc.Override({1, 2, 3}, owner));

    // The unlock is queued ahead of the delete.
    ASSERT_EQ(f.Queue().Count(), 2u);
    const Action& unlock = f.Queue().At(0);
    EXPECT_EQ(unlock.type, 11);
    EXPECT_EQ(unlock.owner_id, owner);
    EXPECT_EQ(unlock.object_ids, (Ids{1, 3}));
    EXPECT_EQ(unlock.start_text, "Overriding 2 document locks...");
    const Action& removal = f.Queue().At(1);
    EXPECT_EQ(removal.type, 14);
    EXPECT_EQ(removal.object_kind, 1);
    EXPECT_EQ(removal.owner_id, owner);
    EXPECT_EQ(removal.object_ids, (Ids{2}));
    EXPECT_EQ(removal.start_text, "Deleting 1 document...");
    EXPECT_EQ(removal.completion_text, "Document deleted");
    // The caller pumps its own owner's requests.
    EXPECT_EQ(f.PumpMessages(), 0u);
}

TEST(Override, ASingleDocumentWithoutACompleteVersionIsAskedYesOrNo)
{
    for (const PromptAnswer answer : {PromptAnswer::Yes, PromptAnswer::No}) {
        SCOPED_TRACE(answer == PromptAnswer::Yes ? "yes" : "no");
        LocksFixture f;
        ASSERT_TRUE(f.Begin());
        f.HeldBy(2, "bob", true, 0, "Draft.odt");
        f.dialogs.lock_answers = {kPromptOk};
        f.harness.prompter.Answer(answer);
        // No leaves nothing to override, so the refusal message follows and needs an answer of its
        // own.
        if (answer == PromptAnswer::No)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        EXPECT_EQ(f.doc.Override({2}, 0), answer == PromptAnswer::Yes);
        EXPECT_FALSE(f.dialogs.lock_prompts[0].several);
        EXPECT_EQ(f.harness.prompter.asked()[0].buttons, PromptButtons::YesNo);
        if (answer == PromptAnswer::Yes) {
            // The delete stands alone: no unlock request is queued for a document that is to be
            // deleted.
            ASSERT_EQ(f.Queue().Count(), 1u);
            EXPECT_EQ(f.Queue().At(0).type, 14);
            EXPECT_EQ(f.Queue().At(0).start_text, "Deleting 1 document...");
        } else {
            EXPECT_EQ(f.PromptTexts().back(), kCannotOverrideText);
            EXPECT_TRUE(f.Queue().IsEmpty());
        }
    }
}

// The lock could otherwise be broken, so it is the lockout alone that stops both the direct call
// and the menu command, and it does so without any message.
TEST(Override, UnderTheLockoutNothingIsAsked)
{
    LocksFixture f;
    ASSERT_TRUE(f.Begin());
    f.HeldBy(1, "bob");
    f.harness.frame.locked_out = true;
    EXPECT_FALSE(f.doc.Override({1}, 0));
    EXPECT_FALSE(f.doc.OverrideCheckOutCommand(0));
    EXPECT_TRUE(f.dialogs.lock_prompts.empty());
    EXPECT_TRUE(f.harness.prompter.asked().empty());
    EXPECT_TRUE(f.Queue().IsEmpty());
}

TEST(Override, TheCommandActsOnTheSelectedRows)
{
    LocksFixture f;
    ASSERT_TRUE(f.Begin());
    f.HeldBy(1, "bob");
    f.HeldBy(2, "bob");
    // Both documents are held by bob, but only the selected one may end up in the request.
    f.pane.selected = {2};
    f.dialogs.lock_answers = {kPromptOk};
    EXPECT_TRUE(f.doc.OverrideCheckOutCommand(0));
    EXPECT_EQ(f.QueuedIds(), (Ids{2}));
    // The text is in the singular for one document, against "2 document locks" above.
    EXPECT_EQ(f.Queue().At(0).start_text, "Overriding 1 document lock...");
}

} // namespace
} // namespace vc::test::override_test
