// The Versions command under the edit-lock cycle: the lock and the step
// first for a document not locked here, the dialog at once for one that
// is, and what the dialog's outcome queues.
#include "commands_fixture.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"

#include <gtest/gtest.h>

namespace vc::test::versions_test {
namespace {

using commands_fixture::CommandsFixture;
using Ids = std::vector<std::int64_t>;
// The fixture registers this document with the engine script, and the tests reach the other
// outcomes by changing its locks and permissions. An id that was not registered, such as 99,
// stands for an unknown document.
constexpr std::int64_t kDoc = 7;
// Fill reports this value as the document's timestamp, and the metadata update is expected to
// carry the same one, which shows that the command passes on the stamp it read.
constexpr std::uint64_t kStamp = 4242;

// The questions are compared whole with what the prompter was asked, so a change to the wording in
// the command has to be repeated here, blank lines included.
const QString kNoLockPermission = QStringLiteral("You cannot lock this document because you do not have "
                                                 "sufficient permissions.\n\nDo you wish to view the "
                                                 "versions in read-only mode?");
// Expected when the remote holder is alice herself; any other name leads to the question about
// another user.
const QString kLockedNonLocally = QStringLiteral("You cannot lock this document because you have it locked "
                                                 "non-locally.\n\nDo you wish to view the versions "
                                                 "in read-only mode?");
const QString kLockedByOther = QStringLiteral("You cannot lock this document because it is locked by another "
                                              "user.\n\nDo you wish to view the versions in "
                                              "read-only mode?");
// Expected when locking is allowed but the 0x1c0 permission is missing. It ends with "continue in
// read-only mode", where the three lock questions offer to view the versions.
const QString kNoVersionPermission =
    QStringLiteral("You do not have sufficient permissions to edit the versions of this document.\n\nDo you "
                   "wish to continue in "
                   "read-only mode?");

// Document 7 with versions 1 to 3, each with its metadata; alice may lock
// it and edit its versions unless a test says otherwise.
class VersionsFixture : public CommandsFixture
{
public:
    // The script keeps a lambda that holds this, so a copied or moved fixture would leave the
    // engine asking the old object. Build it in place, as the tests do.
    VersionsFixture()
    {
        KnowDocument(kDoc, "Plan.odt", false);
        // A permission is granted by the presence of its pair of question and id. A test refuses
        // one by erasing that pair and leaves the others granted.
        for (const char* question :
             {"can_lock_object", "has_object_permissions_0x1c0", "has_object_permission_0x200"})
            harness.engine.script.permissions.insert({question, kDoc});
        // Fill reads the script at each query, so locks that a test adds after construction still
        // show up in the answer.
        harness.engine.script.object_info = [this](std::int64_t id, std::uint32_t flags,
                                                   vellumcrest_object_info& info) {
            return Fill(id, flags, info);
        };
    }

    // The dialog changes the versions' metadata and sets the roll-back
    // point (the oldest version to remove).
    void ScriptDialog(int result, std::vector<std::uint32_t> changed, std::uint32_t point)
    {
        // The values are captured by copy, since the dialog runs after this call has returned.
        // Both parameters are written whatever the result is, and a point of 0 stands for no
        // roll-back.
        dialogs.versions = [result, changed, point](DocVersionsDlgParams& params) {
            params.changed_versions = changed;
            params.rollback_point = point;
            return result;
        };
    }

private:
    // Answers the engine's object query from the script's current state. An unknown id returns
    // false before info is touched.
    bool Fill(std::int64_t id, std::uint32_t flags, vellumcrest_object_info& info)
    {
        const FakeEngineScript& script = harness.engine.script;
        if (script.known_objects.count(id) == 0)
            return false;
        info.timestamp = kStamp;
        // Local and remote locks are read separately. Only a remote one brings a user name, which
        // is what lets the command tell alice's lock elsewhere from bob's.
        info.is_locked_locally = script.locally_locked_objects.count(id) != 0;
        if (const auto remote = script.remote_lock_users.find(id); remote != script.remote_lock_users.end()) {
            info.is_locked_remotely = true;
            info.lock_user_name = remote->second;
        }
        info.is_locked = info.is_locked_locally || info.is_locked_remotely;
        // Versions are filled in only on request, and their metadata needs a flag of its own, so a
        // command that asks with too few flags finds nothing to edit.
        if ((flags & vellumcrest_object_info::kVersions) != 0) {
            // The roll-back cases rest on exactly these numbers: 1 is the oldest version, 3 the
            // newest, and 4 does not exist.
            for (std::uint32_t number = 1; number <= 3; ++number) {
                auto* version = new vellumcrest_object_version_info;
                version->version_id = number;
                version->complete = true;
                if ((flags & vellumcrest_object_info::kVersionMetadata) != 0)
                    version->metadata_object = doc_session_fixture::DocumentHeader("metadata")();
                info.versions.Add(version);
            }
        }
        return true;
    }
};

// With no lock and a null third argument the command only queues work: the lock first, then the
// step that will open the dialog. The call returns true because something was queued, as it does
// throughout these tests.
TEST(Versions, ADocumentNotLockedIsLockedFirstAndTheStepShowsTheDialog)
{
    VersionsFixture f;
    ASSERT_TRUE(f.Begin());
    EXPECT_TRUE(f.doc.EditDocumentVersions(kDoc, false, nullptr));
    EXPECT_EQ(f.dialogs.versions_dialogs, 0);
    ASSERT_EQ(f.Queue().Count(), 2u);
    const Action& lock = f.Queue().At(0);
    EXPECT_EQ(lock.type, 10);
    EXPECT_TRUE(lock.lock_flag);
    EXPECT_EQ(lock.object_ids, Ids{kDoc});
    EXPECT_EQ(lock.start_text, "Locking document...");
    EXPECT_EQ(lock.completion_text, "Document locked");
    const Action& step = f.Queue().At(1);
    EXPECT_EQ(step.type, 42);
    // The shared owner id ties the step to the lock before it. It must not be 0, the value carried
    // by the unlock that ends an edit without changes.
    EXPECT_EQ(step.owner_id, lock.owner_id);
    EXPECT_NE(step.owner_id, 0u);
    EXPECT_EQ(step.object_ids, Ids{kDoc});
    EXPECT_FALSE(step.properties_flag);
    EXPECT_FALSE(step.version_flag);
    EXPECT_EQ(f.PumpMessages(), 1u);
}

// A non-null third argument marks the call as the step that follows the command's own lock. When
// nothing is to be saved, that step has to give the lock back, so it queues one unlock and returns
// true.
TEST(Versions, CancelOrNoChangeInTheStepUnlocksWhatTheStepLocked)
{
    // Cancel and OK must end alike here, because the scripted dialog reports no changed version
    // and no roll-back point.
    for (const int result : {vc::shell::kResultCancel, kIdOk}) {
        SCOPED_TRACE(result);
        VersionsFixture f;
        ASSERT_TRUE(f.Begin());
        // Stands in for the lock action that would have finished before the step runs.
        f.harness.engine.script.locally_locked_objects.insert(kDoc);
        f.ScriptDialog(result, {}, 0);
        bool keep_lock = false;
        EXPECT_TRUE(f.doc.EditDocumentVersions(kDoc, false, &keep_lock));
        // One entry of false means that the dialog opened once and could be edited.
        EXPECT_EQ(f.dialogs.versions_read_only, std::vector<bool>{false});
        ASSERT_EQ(f.Queue().Count(), 1u);
        const Action& unlock = f.Queue().At(0);
        EXPECT_EQ(unlock.type, 11);
        EXPECT_EQ(unlock.owner_id, 0u);
        EXPECT_EQ(unlock.object_ids, Ids{kDoc});
        EXPECT_EQ(unlock.start_text, "Unlocking document...");
        EXPECT_EQ(unlock.completion_text, "Document unlocked");
    }
}

// The document is locked before the command runs and the third argument is null, so the lock is
// not the command's to release. No unlock may be queued, whether or not the dialog changed
// something.
TEST(Versions, ADocumentLockedHereOpensAtOnceAndKeepsItsLock)
{
    VersionsFixture f;
    ASSERT_TRUE(f.Begin());
    f.harness.engine.script.locally_locked_objects.insert(kDoc);
    EXPECT_FALSE(f.doc.EditDocumentVersions(kDoc, false, nullptr));
    EXPECT_EQ(f.dialogs.versions_dialogs, 1);
    EXPECT_TRUE(f.Queue().IsEmpty());

    // Version 1 is changed and the point is 0, so a single metadata request is due and no
    // roll-back.
    f.ScriptDialog(kIdOk, {1}, 0);
    EXPECT_TRUE(f.doc.EditDocumentVersions(kDoc, false, nullptr));
    ASSERT_EQ(f.Queue().Count(), 1u);
    const Action& modify = f.Queue().At(0);
    EXPECT_EQ(modify.type, 17);
    // The flag set on the only request means that the lock stays. In the roll-back test the last
    // request has it clear, because there the lock belongs to the edit.
    EXPECT_TRUE(modify.version_flag);
    EXPECT_EQ(modify.version_numbers, std::vector<std::int32_t>{1});
    // One metadata object goes with the one version number; the two lists run side by side.
    EXPECT_EQ(modify.version_metadata_list.size(), 1u);
    EXPECT_EQ(modify.timestamps, std::vector<std::uint64_t>{kStamp});
    EXPECT_EQ(modify.start_text, "Updating version metadata...");
    EXPECT_EQ(modify.completion_text, "Version metadata update complete");
}

// Changes to versions at or above the point are dropped, since those versions are about to go.
// With changes to 1 and 3 and point 2, the update is sent for version 1 alone, followed by a
// roll-back from 2.
TEST(Versions, ARollBackRemovesThePointAndTheNewerVersionsAndDropsTheirChanges)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint32_t> changed;
        // The oldest version the dialog has removed.
        std::uint32_t point;
        // The expected request types in queue order: 17 updates metadata and 18 rolls back. The
        // update comes first when both are due.
        std::vector<std::int32_t> types;
        // The version the office is told to remove from; 0: no roll-back.
        std::int32_t removed_from;
        // The changed versions whose metadata is still sent.
        std::vector<std::int32_t> sent;
    };
    // A point counts only if it names an existing version other than the oldest. Point 4 matches
    // none and point 1 would remove all three, so in both rows just the change to version 2 is
    // sent.
    const std::vector<Case> cases = {
        {"version 3 removed, its change with it", {3}, 3, {18}, 3, {}},
        {"version 3 removed, version 2's change kept", {2}, 3, {17, 18}, 3, {2}},
        {"versions 2 and 3 removed, version 2's change with them", {2}, 2, {18}, 2, {}},
        {"versions 2 and 3 removed, version 1's change kept", {1, 3}, 2, {17, 18}, 2, {1}},
        {"a point that is no version: nothing removed", {2}, 4, {17}, 0, {2}},
        {"the oldest version as the point would leave none: nothing removed", {2}, 1, {17}, 0, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VersionsFixture f;
        ASSERT_TRUE(f.Begin());
        f.harness.engine.script.locally_locked_objects.insert(kDoc);
        f.ScriptDialog(kIdOk, c.changed, c.point);
        // The step after the lock the command took: the lock is the edit's.
        bool keep_lock = false;
        EXPECT_TRUE(f.doc.EditDocumentVersions(kDoc, false, &keep_lock));
        ASSERT_EQ(f.Queue().Count(), c.types.size());
        // For the types 17 and 18 the flag is expected set at index 0, as 1 < 2, and clear at
        // index 1, as 2 < 2 fails. A lone request is also the last one, so its flag is clear.
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            const Action& action = f.Queue().At(i);
            EXPECT_EQ(action.type, c.types[i]);
            EXPECT_EQ(action.owner_id, f.Queue().At(0).owner_id);
            // The last request ends the edit and releases the lock.
            EXPECT_EQ(action.version_flag, i + 1 < c.types.size());
        }
        // Each row lists at least one type, so the subtraction cannot wrap below zero.
        const Action& last = f.Queue().At(c.types.size() - 1);
        EXPECT_EQ(last.type == 18, c.removed_from != 0);
        if (last.type == 18) {
            // The office removes the version named and every newer one.
            EXPECT_EQ(last.version_numbers, std::vector<std::int32_t>{c.removed_from});
            EXPECT_EQ(last.start_text, "Rolling back versions...");
            EXPECT_EQ(last.completion_text, "Version rollback complete");
        }
        // Rows that start with 18 need no check of sent: the types compared above already show
        // that no metadata request was queued.
        if (c.types.front() == 17)
            EXPECT_EQ(f.Queue().At(0).version_numbers, c.sent);
        EXPECT_NE(last.owner_id, 0u);
        EXPECT_EQ(f.PumpMessages(), 1u);
    }
}

// Each row puts one obstacle in the way and is run with both answers. The call returns false and
// queues nothing either way; Yes merely opens the dialog read-only.
TEST(Versions, EachRefusalAsksAndOnlyYesShowsTheVersionsReadOnly)
{
    struct Case
    {
        const char* name;
        const char* remote_holder;
        bool may_lock;
        bool may_edit_versions;
        QString question;
    };
    // The middle two rows differ only in the holder's name, which decides between "locked
    // non-locally" and "locked by another user".
    const std::vector<Case> cases = {
        {"no lock permission", nullptr, false, true, kNoLockPermission},
        {"locked by alice elsewhere", "alice", true, true, kLockedNonLocally},
        {"locked by bob", "bob", true, true, kLockedByOther},
        {"no version permission", nullptr, true, false, kNoVersionPermission},
    };
    for (const Case& c : cases) {
        for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
            SCOPED_TRACE(std::string(c.name) + (answer == PromptAnswer::Yes ? " yes" : " no"));
            VersionsFixture f;
            ASSERT_TRUE(f.Begin());
            if (c.remote_holder != nullptr)
                f.LockedBy(kDoc, c.remote_holder);
            if (!c.may_lock)
                f.harness.engine.script.permissions.erase({"can_lock_object", kDoc});
            if (!c.may_edit_versions)
                f.harness.engine.script.permissions.erase({"has_object_permissions_0x1c0", kDoc});
            // The answer has to be in place before the command runs, because the question is asked
            // inside the call.
            f.harness.prompter.Answer(answer);
            // The dialog ends with OK, so the empty queue below shows that a read-only visit leads
            // to no request even then.
            f.ScriptDialog(kIdOk, {}, 0);
            EXPECT_FALSE(f.doc.EditDocumentVersions(kDoc, false, nullptr));
            EXPECT_EQ(f.PromptTexts(), std::vector<QString>{c.question});
            EXPECT_EQ(f.dialogs.versions_read_only,
                      answer == PromptAnswer::Yes ? std::vector<bool>{true} : std::vector<bool>{});
            EXPECT_TRUE(f.Queue().IsEmpty());
        }
    }
}

// The document is unlocked and all permissions are granted, so being offline is the only reason
// for the question. One question is asked, and no lock is attempted after it.
TEST(Versions, OfflineOnlyYesShowsThemReadOnlyAndNothingIsLocked)
{
    for (const PromptAnswer answer : {PromptAnswer::Yes, PromptAnswer::No}) {
        SCOPED_TRACE(answer == PromptAnswer::Yes ? "yes" : "no");
        VersionsFixture f;
        // Takes the place of Begin, which the other tests use. The parts start in this order, and
        // a failure stops the chain before the next one starts.
        ASSERT_TRUE(f.harness.StartOffline() && f.central->Start({}) && f.doc.Start({}));
        f.harness.prompter.Answer(answer);
        EXPECT_FALSE(f.doc.EditDocumentVersions(kDoc, false, nullptr));
        EXPECT_EQ(f.PromptTexts(),
                  std::vector<QString>{QStringLiteral(
                      "You are currently in offline mode and so cannot edit the versions.\n\nIf "
                      "you choose to continue, the versions will be read-only.\n\nDo you wish "
                      "to continue?\n")});
        EXPECT_EQ(f.dialogs.versions_read_only,
                  answer == PromptAnswer::Yes ? std::vector<bool>{true} : std::vector<bool>{});
        EXPECT_TRUE(f.Queue().IsEmpty());
    }
}

// None of these calls may ask a question, open the dialog or queue anything.
TEST(Versions, AnUnknownDocumentOrTheLockoutDoNothing)
{
    VersionsFixture f;
    ASSERT_TRUE(f.Begin());
    EXPECT_FALSE(f.doc.EditDocumentVersions(99, false, nullptr));
    EXPECT_FALSE(f.doc.EditDocumentVersions(0, false, nullptr));
    // Set after the two bad ids were tried; earlier, their false results could have come from the
    // lockout instead.
    f.harness.frame.locked_out = true;
    EXPECT_FALSE(f.doc.EditDocumentVersions(kDoc, false, nullptr));
    EXPECT_TRUE(f.Queue().IsEmpty());
    EXPECT_EQ(f.dialogs.versions_dialogs, 0);
    EXPECT_TRUE(f.harness.prompter.asked().empty());
}

} // namespace
} // namespace vc::test::versions_test
