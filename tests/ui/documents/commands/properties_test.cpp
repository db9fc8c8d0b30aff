// Properties, Notes, Tasks and Audit of one document: the questions before
// the dialog, the lock first for a document not locked here, and what the
// dialog's outcome queues.
#include "../model/document_fixtures.h"
#include "commands_fixture.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/file_holder.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/properties/doc_properties_context.h"

#include <gtest/gtest.h>

namespace vc::test::properties_test {
namespace {

using commands_fixture::CommandsFixture;
using Ids = std::vector<std::int64_t>;
constexpr std::int64_t kDoc = 7;
// Fill hands this out with each document it knows, and the test of OK expects the same number back
// in the queued change.
constexpr std::uint64_t kStamp = 5151;

const QString kBeingEdited = QStringLiteral("This document is currently being edited, and so you will not be "
                                            "able to change the name or path at this time.");
const QString kOnDiskForViewing = QStringLiteral(
    "This document is currently on disk for viewing.\nIt must be removed from disk before the name or path "
    "can "
    "be changed.\nIf it is not removed, you will only be able to view the properties in read-only "
    "mode.\n\nDo you wish to remove this document from disk?");
const QString kLockedByOther =
    QStringLiteral("The selected document is currently locked by another user, and "
                   "so cannot be edited at this time.\n\nDo you wish to view it in "
                   "read-only mode?");

// Document 7, "Plan.odt" in Projects, notes by bob that alice has not seen
// (revision 2), selected in the list; alice may lock and change it unless a
// test says otherwise.
class PropertiesFixture : public CommandsFixture
{
public:
    // The base makes the document known, and the three permission rows let the lock and the change
    // through. A test that wants a refusal or another lock state alters the script after
    // construction.
    PropertiesFixture()
    {
        KnowDocument(kDoc, "Plan.odt", false);
        for (const char* question :
             {"can_lock_object", "can_modify_object_metadata", "can_modify_object_properties"})
            harness.engine.script.permissions.insert({question, kDoc});
        // The callback captures this and reads permissions, header and the lock sets at the moment
        // of the call, so a test can change them between two commands. A copied fixture would
        // still answer from the original's fields.
        harness.engine.script.object_info = [this](std::int64_t id, std::uint32_t flags,
                                                   vellumcrest_object_info& info) {
            return Fill(id, flags, info);
        };
        harness.engine.script.local_users_info = [] { return std::make_unique<vellumcrest_user_info>(); };
        pane.selected = {kDoc};
    }

    // 4095 is 0xFFF, the word for which the access level test expects the manager level.
    std::uint32_t permissions = 4095;
    VellumcrestDocument header = HeaderWithUnreadNotes();

private:
    // Static because it runs as a member initializer, before the constructor body, and so must not
    // lean on the rest of the fixture.
    static VellumcrestDocument HeaderWithUnreadNotes()
    {
        const DocumentWithNotesAndTasks document;
        VellumcrestDocument copy = document.header;
        copy.SetDocumentName("Plan.odt");
        return copy;
    }

    // Returns false for an id that is not in known_objects and leaves info as it was. This is how
    // document 99 counts as vanished in the audit test.
    bool Fill(std::int64_t id, std::uint32_t flags, vellumcrest_object_info& info)
    {
        const FakeEngineScript& script = harness.engine.script;
        if (script.known_objects.count(id) == 0)
            return false;
        info.timestamp = kStamp;
        info.current_user_permissions = permissions;
        // The lock state comes from the script's sets on each read. Inserting kDoc into
        // locally_locked_objects is therefore enough to play a lock that has succeeded.
        info.is_locked_locally = script.locally_locked_objects.count(id) != 0;
        if (const auto remote = script.remote_lock_users.find(id); remote != script.remote_lock_users.end()) {
            info.is_locked_remotely = true;
            info.lock_user_name = remote->second;
        }
        // Derived from the two flags, so it must come after both are set.
        info.is_locked = info.is_locked_locally || info.is_locked_remotely;
        // Each part is built only when its flag is asked for. The header is a fresh copy, so a
        // dialog that edits it in place leaves the fixture's own header as it was.
        if ((flags & vellumcrest_object_info::kHeaderObject) != 0)
            info.header_object = std::make_unique<VellumcrestDocument>(header);
        if ((flags & vellumcrest_object_info::kMetadataObject) != 0)
            info.metadata_object = std::make_unique<VellumcrestDocumentMetadata>();
        // No seen revision is set here, so the 2 that the notes test finds has to come from the
        // command.
        if ((flags & vellumcrest_object_info::kPrivateData) != 0)
            info.private_data_object = std::make_unique<VellumcrestDocumentPrivateData>();
        return true;
    }
};

TEST(Properties, ACheckedOutDocumentShowsTheNoticeAndThenTheDialog)
{
    PropertiesFixture f;
    ASSERT_TRUE(f.Begin());
    // Both halves are needed for a checked-out document: the lock here, and a work entry whose
    // third argument is true. The viewing copy in the next test has false there and no lock.
    f.harness.engine.script.locally_locked_objects.insert(kDoc);
    f.doc.GetStateObject().AddWork(kDoc, 1, true, (f.WorkFolder() + "Plan.odt").toStdString(), {});
    // Answers are lined up before the command, because the prompter is asked while the command
    // runs.
    f.harness.prompter.Answer(PromptAnswer::Ok);

    // False although the dialog was shown: the test sets no outcome for the dialog, it ends as
    // cancelled, and nothing is queued.
    EXPECT_FALSE(f.doc.EditBasicProperties(nullptr));
    ASSERT_EQ(f.PromptTexts(), std::vector<QString>{kBeingEdited});
    EXPECT_EQ(f.harness.prompter.asked()[0].icon, PromptIcon::Information);
    ASSERT_EQ(f.dialogs.properties_pages.size(), 1u);
    EXPECT_EQ(f.dialogs.properties_pages[0].page_kind, kDocPropertiesBasic);
    // The notice speaks only of the name and path, so the dialog still opens for editing.
    EXPECT_FALSE(f.dialogs.properties_pages[0].read_only);
    EXPECT_TRUE(f.dialogs.properties_pages[0].has_folder_tree);
    // The checked-out document keeps its lock after a cancelled dialog.
    EXPECT_TRUE(f.Queue().IsEmpty());
}

TEST(Properties, AViewingCopyIsClearedOnYesKeptOnNoAndCancelEnds)
{
    struct Case
    {
        const char* name;
        PromptAnswer answer;
        // Another program holds the copy and the user cancels its closing.
        bool copy_held;
        // True means that the command goes on toward the dialog. What the test sees of it is two
        // queued actions, the lock and its step, not an opened dialog.
        bool dialog_shown;
        bool copy_kept;
    };
    const std::vector<Case> cases = {
        {"Yes clears the copy first", PromptAnswer::Yes, false, true, false},
        {"Yes ends when the copy cannot be cleared", PromptAnswer::Yes, true, false, true},
        {"No opens without clearing", PromptAnswer::No, false, true, true},
        {"Cancel ends", PromptAnswer::Cancel, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertiesFixture f;
        ASSERT_TRUE(f.Begin());
        const QString copy = f.WorkFolder() + "Plan.odt";
        // The copy must exist on disk before the holder can take it and before the command can
        // clear it.
        doc_session_fixture::WriteBytes(copy, "plan");
        f.doc.GetStateObject().AddWork(kDoc, 1, false, copy.toStdString(), {});
        // Optional, so that the file is held just in the one case, and then until the end of the
        // loop body, across the whole command.
        std::optional<FlockHolder> holder;
        if (c.copy_held)
            holder.emplace(copy);
        f.harness.prompter.Answer(c.answer);
        // The held copy raises a second question after the Yes. Answers are used in the order of
        // the questions, so this one has to be added last.
        if (c.copy_held)
            f.harness.prompter.Answer(PromptAnswer::Cancel);

        f.doc.EditBasicProperties(nullptr);

        // At least one and not exactly one, since the held copy brings a further prompt.
        ASSERT_GE(f.PromptTexts().size(), 1u);
        EXPECT_EQ(f.PromptTexts()[0], kOnDiskForViewing);
        EXPECT_EQ(f.harness.prompter.asked()[0].buttons, PromptButtons::YesNoCancel);
        EXPECT_EQ(f.doc.GetStateObject().HasWork(kDoc), c.copy_kept);
        // The dialog comes only through the lock's step: the lock is queued.
        EXPECT_EQ(f.Queue().Count(), c.dialog_shown ? 2u : 0u);
    }
}

// Two phases: the command with a name queues the lock and the step, then the test itself plays
// that step by calling EditDocumentProperties as if the lock had come through.
TEST(Properties, ARenameInPlaceOfAnUnlockedDocumentQueuesTheLockAndTheStepWithTheName)
{
    PropertiesFixture f;
    ASSERT_TRUE(f.Begin());
    const QString name = QStringLiteral("Budget.odt");
    EXPECT_TRUE(f.doc.EditBasicProperties(&name));
    EXPECT_TRUE(f.dialogs.properties_pages.empty());
    ASSERT_EQ(f.Queue().Count(), 2u);
    const Action& lock = f.Queue().At(0);
    EXPECT_EQ(lock.type, 10);
    EXPECT_EQ(lock.object_ids, Ids{kDoc});
    EXPECT_EQ(lock.start_text, "Locking document...");
    EXPECT_EQ(lock.completion_text, "Document locked");
    const Action& step = f.Queue().At(1);
    EXPECT_EQ(step.type, 41);
    // The shared owner ties the step to its lock.
    EXPECT_EQ(step.owner_id, lock.owner_id);
    // The dialog opens only after the lock, so the name has to travel inside the step.
    EXPECT_EQ(step.properties_text, name);
    EXPECT_FALSE(step.properties_flag);
    EXPECT_FALSE(step.version_flag);
    EXPECT_EQ(f.PumpMessages(), 1u);

    // The step after the lock hands the name to the dialog.
    f.harness.engine.script.locally_locked_objects.insert(kDoc);
    // Passing a pointer to false says that the lock was taken for this edit and may go with it.
    // The tests of OK and Cancel below show what follows from the value.
    bool keep_lock = false;
    f.doc.EditDocumentProperties(kDoc, kDocPropertiesBasic, &name, false, &keep_lock);
    ASSERT_EQ(f.dialogs.properties_pages.size(), 1u);
    EXPECT_EQ(f.dialogs.properties_pages[0].proposed_name, name);
}

TEST(Properties, UnreadNotesAreMarkedSeenOnCancelAndInsideTheChangeOnOk)
{
    struct Case
    {
        const char* name;
        int mode;
        int result;
    };
    const std::vector<Case> cases = {
        {"notes, Cancel", kDocPropertiesNotes, vc::shell::kResultCancel},
        {"notes, OK", kDocPropertiesNotes, kIdOk},
        {"tasks, Cancel", kDocPropertiesTasks, vc::shell::kResultCancel},
        {"tasks, OK", kDocPropertiesTasks, kIdOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertiesFixture f;
        ASSERT_TRUE(f.Begin());
        f.harness.engine.script.locally_locked_objects.insert(kDoc);
        // The callback stands in for the user's button. It holds c by reference, which is fine as
        // it is called within this turn of the loop.
        f.dialogs.properties_page = [&c](DocPropertiesContext&) { return c.result; };
        // The step after the lock the command took: the lock is the edit's.
        bool keep_lock = false;
        // True even on Cancel, where the unlock and the read mark are queued. The checked-out
        // document above gave false with an empty queue.
        EXPECT_TRUE(f.doc.EditDocumentProperties(kDoc, c.mode, nullptr, false, &keep_lock));
        if (c.result == kIdOk) {
            ASSERT_EQ(f.Queue().Count(), 1u);
            const Action& modify = f.Queue().At(0);
            ASSERT_EQ(modify.metadata_changes.size(), 1u);
            // The cast gives null both when no private data came along and when it has another
            // type, so the one assert below covers the two.
            const auto* seen = dynamic_cast<const VellumcrestDocumentPrivateData*>(
                modify.metadata_changes[0].private_data.get());
            ASSERT_NE(seen, nullptr);
            // 2 is the revision of bob's notes. Each mode marks its own field: notes mode
            // NotesSeen, tasks mode TasksSeen.
            EXPECT_EQ(c.mode == kDocPropertiesNotes ? seen->NotesSeen : seen->TasksSeen, 2u);
            // The lock is released with the change itself, which is why OK needs no separate
            // unlock and the queue holds one action.
            EXPECT_FALSE(modify.metadata_changes[0].fields.keep_locked);
        } else {
            // The unlock, then the read mark under the same owner.
            ASSERT_EQ(f.Queue().Count(), 2u);
            EXPECT_EQ(f.Queue().At(0).type, 11);
            EXPECT_EQ(f.Queue().At(1).type, 8);
            EXPECT_EQ(f.Queue().At(1).object_ids, Ids{kDoc});
            EXPECT_EQ(f.Queue().At(1).owner_id, f.Queue().At(0).owner_id);
        }
    }
}

// A level needs all the bits of its word. 0x0FF lacks the bit 0x100 of 499 (0x1F3) and falls to
// reader, although it shares others. 499 | 0x1000 holds all of 499 but not of 4095, so it stays
// author and the extra bit changes nothing. 0 has nothing and is still reader.
TEST(Properties, ThePermissionWordGivesTheAccessLevelByTheBitsItHolds)
{
    struct Case
    {
        std::uint32_t word;
        int level;
    };
    // A word another user set: none of them stops the program.
    const std::vector<Case> cases = {
        {1, kDocAccessReader},
        {499, kDocAccessAuthor},
        {4095, kDocAccessManager},
        {0x0FF, kDocAccessReader},
        {0, kDocAccessReader},
        {0xFFFFFFFF, kDocAccessManager},
        {499 | 0x1000, kDocAccessAuthor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        PropertiesFixture f;
        ASSERT_TRUE(f.Begin());
        // Set before the call, as Fill reads it when the command asks for the document.
        f.permissions = c.word;
        // The document is not locked here. Asking for read-only brings the dialog at once, without
        // a lock step in between.
        f.doc.EditDocumentProperties(kDoc, kDocPropertiesTasks, nullptr, true, nullptr);
        ASSERT_EQ(f.dialogs.properties_pages.size(), 1u);
        EXPECT_EQ(f.dialogs.properties_pages[0].access_level, c.level);
        EXPECT_TRUE(f.dialogs.properties_pages[0].read_only);
    }
}

TEST(Properties, ADocumentLockedByAnotherUserWithNoQueuesNothing)
{
    PropertiesFixture f;
    ASSERT_TRUE(f.Begin());
    // The lock alone stands in the way here; the permissions from the constructor still hold.
    f.LockedBy(kDoc, "bob");
    f.harness.prompter.Answer(PromptAnswer::No);
    EXPECT_FALSE(f.doc.EditDocumentProperties(kDoc, kDocPropertiesBasic, nullptr, false, nullptr));
    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{kLockedByOther});
    EXPECT_TRUE(f.dialogs.properties_pages.empty());
    EXPECT_TRUE(f.Queue().IsEmpty());
}

TEST(Properties, OkAlwaysQueuesOneMetadataChangeWithOwnerZero)
{
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        PropertiesFixture f;
        ASSERT_TRUE(f.Begin());
        f.harness.engine.script.locally_locked_objects.insert(kDoc);
        // The dialog edits the header in place, and the command builds the change from it
        // afterwards. The static_cast relies on Fill having put a VellumcrestDocument there.
        f.dialogs.properties_page = [](DocPropertiesContext& context) {
            static_cast<VellumcrestDocument*>(context.object_info->header_object.get())
                ->SetPathFolders({"Archive"});
            return kIdOk;
        };
        // A copy, since the command takes a pointer to a non-const bool and keep is const.
        bool keep_lock = keep;
        EXPECT_TRUE(f.doc.EditDocumentProperties(kDoc, kDocPropertiesBasic, nullptr, false, &keep_lock));
        ASSERT_EQ(f.Queue().Count(), 1u);
        const Action& modify = f.Queue().At(0);
        EXPECT_EQ(modify.type, 12);
        // Owner 0 ties the change to no other action, unlike the unlock and read mark after
        // Cancel, which share one.
        EXPECT_EQ(modify.owner_id, 0u);
        EXPECT_EQ(modify.object_ids, Ids{kDoc});
        EXPECT_EQ(modify.timestamps, std::vector<std::uint64_t>{kStamp});
        EXPECT_EQ(modify.start_text, "Updating document...");
        EXPECT_EQ(modify.completion_text, "Document update complete");
        ASSERT_EQ(modify.metadata_changes.size(), 1u);
        EXPECT_EQ(modify.metadata_changes[0].fields.keep_locked, keep);
        // Header and metadata both go along, although the dialog touched only the folders in the
        // header.
        EXPECT_NE(modify.metadata_changes[0].header, nullptr);
        EXPECT_NE(modify.metadata_changes[0].metadata, nullptr);
        // Properties never carry a read mark.
        EXPECT_EQ(modify.metadata_changes[0].private_data, nullptr);
        // The unique id is the lower-cased name in its new folder.
        EXPECT_EQ(f.harness.engine.unique_id_parts(), (std::vector<std::string>{"plan.odt", "archive"}));
    }
}

TEST(Properties, TheModesAndTheirStepsConvertBothWays)
{
    // The types do not run in step with the modes: 0 gives 41, but 1 gives 46 and 2 gives 45. No
    // fixed offset would do, so each pair is checked in both directions.
    for (const auto& [mode, type] : std::vector<std::pair<int, int>>{{0, 41}, {1, 46}, {2, 45}}) {
        EXPECT_EQ(CDocInterface::ConvertPropertiesModeToActionType(mode), type);
        EXPECT_EQ(CDocInterface::ConvertActionTypeToPropertiesMode(type), mode);
    }
}

TEST(Audit, AVanishedDocumentShowsItsBoxAndNoDialog)
{
    PropertiesFixture f;
    ASSERT_TRUE(f.Begin());
    f.harness.prompter.Answer(PromptAnswer::Ok);
    // 99 was never made known, so the read of it fails and the box appears in place of the dialog.
    f.doc.ShowAudit(99);
    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{QStringLiteral("Document no longer exists")});
    EXPECT_EQ(f.dialogs.audits, 0);

    // The same fixture goes on with a known document, so the counter moving from 0 to 1 belongs to
    // this call.
    f.doc.ShowAudit(kDoc);
    EXPECT_EQ(f.dialogs.audits, 1);
    EXPECT_TRUE(f.Queue().IsEmpty());
}

} // namespace
} // namespace vc::test::properties_test
