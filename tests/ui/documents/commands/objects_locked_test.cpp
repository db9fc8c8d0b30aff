// Granted locks take over the read-only viewing copies: an unchanged current
// copy moves to the working name and becomes writable, an outdated one is
// wiped, a changed one is kept or wiped as the user says, a file already at
// the working name is never replaced, and a property command's lock touches
// nothing.
#include "commands_fixture.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QFile>
#include <gtest/gtest.h>

#include <map>

namespace vc::test::objects_locked_test {
namespace {

using commands_fixture::CommandsFixture;
using commands_fixture::IsReadOnlyPath;
using doc_session_fixture::ReadBytes;
using doc_session_fixture::WriteBytes;

// Replaces the check for changed files with a scripted one, so a test decides through changed_ids
// which copies count as changed, without the file contents mattering. ServerResponseObjectsLocked
// is then called directly, as if the server had granted the locks.
class LocksGrantedFixture : public CommandsFixture
{
public:
    LocksGrantedFixture()
    {
        // The outcome holds one flag per file, in the order the files were passed. A cancelled
        // check still returns kRan; cancellation shows only in the cancelled and completed fields.
        checker.check = [this](const std::vector<vc::documents::WorkFileToCheck>& files, bool,
                               vc::documents::WorkFileCheckOutcome& outcome) {
            ++checks;
            outcome.cancelled = check_cancelled;
            outcome.completed = !check_cancelled;
            for (const vc::documents::WorkFileToCheck& file : files)
                outcome.changed.push_back(changed_ids.count(file.object_id) != 0);
            return vc::documents::WorkFileChecker::kRan;
        };
    }

    // A read-only viewing copy of the document "<name>" in "Projects",
    // written from version 1; the newest version is current_version.
    QString ViewingCopy(std::int64_t id, const std::string& name, std::uint32_t current_version = 1)
    {
        // The document is already marked as locked here, since these tests begin at the point
        // where the lock has been granted.
        KnowDocument(id, name, true, {"Projects"});
        // The copy is always recorded as version 1, so a current_version of 2 makes it outdated.
        harness.engine.script.last_complete_versions[id] = current_version;
        // The "viewing " prefix and the missing Projects folder keep this path apart from the
        // working name, so a test can tell a moved copy from one that stayed.
        const QString path = WorkFolder() + "viewing " + QString::fromStdString(name);
        WriteBytes(path, "copy of " + QByteArray::fromStdString(name));
        // Must follow the write, because a read-only file could not be filled afterwards.
        SetFileReadOnly(path.toStdString(), true);
        doc.GetStateObject().AddWork(id, 1, false, path.toStdString(), {1});
        return path;
    }
    QString WorkingName(const std::string& name)
    {
        return WorkFolder() + "Projects/" + QString::fromStdString(name);
    }
    // True only if the work entry is locked, names this very path and the file there is writable.
    // GetWorkInfo has to stand first in the condition, as it fills the values the later parts
    // read.
    bool CheckedOutAt(std::int64_t id, const QString& path)
    {
        std::uint32_t version = 0;
        bool locked = false;
        std::string file;
        return doc.GetStateObject().GetWorkInfo(id, version, locked, file) && locked &&
               file == path.toStdString() && !IsReadOnlyPath(path);
    }
    bool HasWork(std::int64_t id) { return doc.GetStateObject().HasWork(id); }

    // Ids of the documents whose copies the scripted check reports as changed; empty means all are
    // unchanged.
    std::set<std::int64_t> changed_ids;
    bool check_cancelled = false;
    // Lets a test show that the check was not run at all.
    int checks = 0;
};

// Both copies come from version 1. The newest version of document 1 is also 1, so its copy can be
// edited and is moved; that of document 2 is 2, so its copy is wiped and its work entry dropped.
// With nothing changed, the user is not asked.
TEST(LocksGranted, AnUnchangedCurrentCopyMovesToTheWorkingNameAndAnOutdatedOneIsWiped)
{
    LocksGrantedFixture f;
    ASSERT_TRUE(f.Begin());
    const QString current = f.ViewingCopy(1, "Plan.odt");
    const QString outdated = f.ViewingCopy(2, "Budget.ods", 2);
    f.doc.ServerResponseObjectsLocked({1, 2}, false);

    EXPECT_TRUE(f.CheckedOutAt(1, f.WorkingName("Plan.odt")));
    EXPECT_EQ(ReadBytes(f.WorkingName("Plan.odt")), "copy of Plan.odt");
    EXPECT_FALSE(QFile::exists(current));
    EXPECT_TRUE(f.Wiped(outdated));
    EXPECT_FALSE(f.HasWork(2));
    EXPECT_TRUE(f.harness.prompter.asked().empty());
    EXPECT_TRUE(f.dialogs.changed_file_prompts.empty());
}

TEST(LocksGranted, ChangedCopiesAreKeptOrWipedAsTheUserSays)
{
    struct Case
    {
        const char* name;
        // One entry per prompt expected. An answer for all settles the second document too, so
        // those cases list a single answer.
        std::vector<int> answers;
        bool first_kept;
        bool second_kept;
    };
    const std::vector<Case> cases = {
        {"keep then abort", {kIdKeepChanges, kIdAbortChanges}, true, false},
        {"abort then keep", {kIdAbortChanges, kIdKeepChanges}, false, true},
        {"keep all", {kIdKeepChangesAll}, true, true},
        {"abort all", {kIdAbortChangesAll}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocksGrantedFixture f;
        ASSERT_TRUE(f.Begin());
        const QString first = f.ViewingCopy(1, "Plan.odt");
        // Outdated as well as changed, so the second prompt must report a differing version. If
        // the user keeps it, it is still checked out despite its age.
        const QString second = f.ViewingCopy(2, "Budget.ods", 2);
        f.changed_ids = {1, 2};
        f.dialogs.changed_file_answers.assign(c.answers.begin(), c.answers.end());
        f.doc.ServerResponseObjectsLocked({1, 2}, false);

        ASSERT_EQ(f.dialogs.changed_file_prompts.size(), c.answers.size());
        const auto& prompt = f.dialogs.changed_file_prompts.front();
        // The prompt shows the file name of the viewing copy, not the document's own name.
        EXPECT_EQ(prompt.document_name, "viewing Plan.odt");
        EXPECT_FALSE(prompt.version_differs);
        EXPECT_FALSE(prompt.allow_cancel);
        EXPECT_TRUE(prompt.several);
        EXPECT_TRUE(prompt.is_view_copy);
        if (c.answers.size() > 1) {
            EXPECT_TRUE(f.dialogs.changed_file_prompts[1].version_differs);
        }
        // A kept copy stays where it is, now writable.
        EXPECT_EQ(f.CheckedOutAt(1, first), c.first_kept);
        EXPECT_EQ(f.Wiped(first), !c.first_kept);
        EXPECT_EQ(f.CheckedOutAt(2, second), c.second_kept);
        EXPECT_EQ(f.Wiped(second), !c.second_kept);
    }
}

// Only document 1 is changed, so document 2 would otherwise be moved to its working name without a
// question. When the prompt is killed, neither copy may be touched: both stay read-only and
// document 2 is not opened for editing.
TEST(LocksGranted, TheSessionsEndUnderThePromptStopsTheStep)
{
    LocksGrantedFixture f;
    ASSERT_TRUE(f.Begin());
    const QString first = f.ViewingCopy(1, "Plan.odt");
    const QString second = f.ViewingCopy(2, "Budget.ods");
    f.changed_ids = {1};
    f.dialogs.changed_file_answers = {kPromptKilled};
    f.doc.ServerResponseObjectsLocked({1, 2}, false);
    EXPECT_TRUE(IsReadOnlyPath(first));
    EXPECT_TRUE(IsReadOnlyPath(second));
    EXPECT_FALSE(f.Wiped(first));
    EXPECT_FALSE(f.doc.IsOpenForEditing(2));
}

// The scripted check reports no changes here, yet document 2 still leads to a prompt. After a
// cancelled check the read-only attribute decides instead: a copy that is still read-only counts
// as unchanged, a writable one may have been edited.
TEST(LocksGranted, ACancelledCheckCountsAStillReadOnlyCopyAsUnchanged)
{
    LocksGrantedFixture f;
    ASSERT_TRUE(f.Begin());
    const QString untouched = f.ViewingCopy(1, "Plan.odt");
    const QString written = f.ViewingCopy(2, "Budget.ods");
    SetFileReadOnly(written.toStdString(), false);
    f.check_cancelled = true;
    f.dialogs.changed_file_answers = {kIdKeepChanges};
    f.doc.ServerResponseObjectsLocked({1, 2}, false);
    EXPECT_TRUE(f.CheckedOutAt(1, f.WorkingName("Plan.odt")));
    ASSERT_EQ(f.dialogs.changed_file_prompts.size(), 1u);
    EXPECT_EQ(f.dialogs.changed_file_prompts[0].document_name, "viewing Budget.ods");
    EXPECT_TRUE(f.CheckedOutAt(2, written));
}

TEST(LocksGranted, APropertyCommandsLockTouchesNoFile)
{
    LocksGrantedFixture f;
    ASSERT_TRUE(f.Begin());
    const QString copy = f.ViewingCopy(1, "Plan.odt");
    // The second argument marks the lock as taken for a property command. The copy then stays a
    // viewing copy, and not even the check for changes runs.
    f.doc.ServerResponseObjectsLocked({1}, true);
    EXPECT_EQ(f.checks, 0);
    EXPECT_TRUE(IsReadOnlyPath(copy));
    EXPECT_TRUE(f.doc.IsOpenForViewing(1));
    EXPECT_FALSE(QFile::exists(f.WorkingName("Plan.odt")));
}

TEST(LocksGranted, AFileAtTheWorkingNameIsNeverReplaced)
{
    LocksGrantedFixture f;
    ASSERT_TRUE(f.Begin());
    const QString copy = f.ViewingCopy(1, "Plan.odt");
    // Occupies the target before the locks are granted, so the move to the working name has to
    // fail.
    WriteBytes(f.WorkingName("Plan.odt"), "someone else's file");
    f.harness.prompter.Answer(PromptAnswer::Ok);
    f.doc.ServerResponseObjectsLocked({1}, false);
    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{"Failed to move file to new name"});
    EXPECT_EQ(ReadBytes(f.WorkingName("Plan.odt")), "someone else's file");
    // After the failed move the user is told, the viewing copy is wiped and the work entry goes,
    // so the document is not left half checked out.
    EXPECT_TRUE(f.Wiped(copy));
    EXPECT_FALSE(f.HasWork(1));
}

TEST(LocksGranted, AMissingViewingCopyIsForgotten)
{
    LocksGrantedFixture f;
    ASSERT_TRUE(f.Begin());
    const QString copy = f.ViewingCopy(1, "Plan.odt");
    // Some platforms refuse to delete a read-only file, so write permission is restored before the
    // removal.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(QFile::remove(copy));
    f.doc.ServerResponseObjectsLocked({1}, false);
    EXPECT_FALSE(f.HasWork(1));
    // With its only file gone there is nothing to compare, so the entry is dropped before any
    // check is started.
    EXPECT_EQ(f.checks, 0);
}

} // namespace
} // namespace vc::test::objects_locked_test
