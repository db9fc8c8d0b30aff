// A viewing copy that a command or an event lets go: the program wrote it
// read-only, so a copy that no longer holds what it wrote holds the user's
// work, whether still writable or read-only again (an editor may lift the
// mark to save and put it back).
// Mark for deletion, Restore, the login (its document deleted by someone
// else meanwhile), the user's own deletion and a roll-back ask about it
// first, and one kept stays where it is as a file of the user's own. A
// colleague's deletion seen during the session asks nothing: such a copy is
// kept, and the status line says where; a start that cannot store the
// restored state keeps it and says so in its message. Copies as the program
// left them are wiped without a word, as before.
#include "deletion_fixture.h"

#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/options/user_options.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <optional>

namespace vc::test::viewing_copy_release_test {
namespace {

using deletion_fixture::DeletionFixture;
using deletion_fixture::ReadBytes;
using deletion_fixture::WriteBytes;

// What the program wrote into the copy.
const QByteArray kWritten = "version 2";

std::string ReadDescriptor(int descriptor)
{
    std::string content;
    char block[256];
    for (;;) {
        const ssize_t got = ::read(descriptor, block, sizeof block);
        if (got <= 0)
            return content;
        content.append(block, static_cast<std::size_t>(got));
    }
}

enum class Command {
    Mark,
    Restore,
    Login,
    // Another user's deletion, notified during the session.
    Deleted,
    // The user's own deletion, completed.
    DeletedHere,
    // The user's roll-back of the document, completed.
    RolledBack,
    // The start after a lost connection, the restored state refused.
    StartRefused,
};
enum class Copy {
    ReadOnly, // as the program wrote it
    Writable, // made writable, content untouched
    Edited,   // made writable and changed
    // Changed and read-only again, as an editor that lifts the mark to save
    // and puts it back leaves it.
    EditedReadOnly,
    // Deleted by the user: nothing to read or keep.
    Gone,
};

struct Case
{
    const char* name;
    Command command;
    Copy copy;
    // The user's answer to the question, when one is expected.
    std::optional<PromptAnswer> answer;
    // The user stopped the change check.
    bool check_stopped;
    bool wiped;
    // The command went ahead (for the login: the restoration went on; for
    // the start: never).
    bool done;
};

TEST(ViewingCopyRelease, AChangedCopyIsAskedAboutTheOthersAreWiped)
{
    const Case cases[] = {
        {"mark, read-only copy", Command::Mark, Copy::ReadOnly, {}, false, true, true},
        {"mark, writable but untouched", Command::Mark, Copy::Writable, {}, false, true, true},
        {"mark, the copy gone: nothing to ask", Command::Mark, Copy::Gone, {}, false, false, true},
        {"mark, edited, Yes wipes it", Command::Mark, Copy::Edited, PromptAnswer::Yes, false, true, true},
        {"mark, edited, No keeps it", Command::Mark, Copy::Edited, PromptAnswer::No, false, false, true},
        {"mark, edited, Cancel ends the command", Command::Mark, Copy::Edited, PromptAnswer::Cancel, false,
         false, false},
        {"mark, edited, the check stopped ends the command",
         Command::Mark,
         Copy::Edited,
         {},
         true,
         false,
         false},
        {"restore, read-only copy", Command::Restore, Copy::ReadOnly, {}, false, true, true},
        {"restore, edited, Yes wipes it", Command::Restore, Copy::Edited, PromptAnswer::Yes, false, true,
         true},
        {"restore, edited, No keeps it", Command::Restore, Copy::Edited, PromptAnswer::No, false, false,
         true},
        {"login, read-only copy", Command::Login, Copy::ReadOnly, {}, false, true, true},
        {"login, writable but untouched", Command::Login, Copy::Writable, {}, false, true, true},
        {"login, edited, Yes wipes it", Command::Login, Copy::Edited, PromptAnswer::Yes, false, true, true},
        {"login, edited, No keeps it", Command::Login, Copy::Edited, PromptAnswer::No, false, false, true},
        {"login, edited, the check stopped: asked all the same", Command::Login, Copy::Edited,
         PromptAnswer::No, true, false, true},
        {"deleted by bob, read-only copy", Command::Deleted, Copy::ReadOnly, {}, false, true, true},
        {"deleted by bob, writable but untouched", Command::Deleted, Copy::Writable, {}, false, true, true},
        {"deleted by bob, edited: kept", Command::Deleted, Copy::Edited, {}, false, false, true},
        {"deleted by bob, edited, the check stopped: kept",
         Command::Deleted,
         Copy::Edited,
         {},
         true,
         false,
         true},
        {"deleted here, read-only copy", Command::DeletedHere, Copy::ReadOnly, {}, false, true, true},
        {"deleted here, edited, Yes wipes it", Command::DeletedHere, Copy::Edited, PromptAnswer::Yes, false,
         true, true},
        {"deleted here, edited, No keeps it", Command::DeletedHere, Copy::Edited, PromptAnswer::No, false,
         false, true},
        {"rolled back, read-only copy", Command::RolledBack, Copy::ReadOnly, {}, false, true, true},
        {"rolled back, edited, Yes wipes it", Command::RolledBack, Copy::Edited, PromptAnswer::Yes, false,
         true, true},
        {"rolled back, edited, No keeps it", Command::RolledBack, Copy::Edited, PromptAnswer::No, false,
         false, true},
        {"start refused, read-only copy", Command::StartRefused, Copy::ReadOnly, {}, false, true, false},
        {"start refused, writable but untouched",
         Command::StartRefused,
         Copy::Writable,
         {},
         false,
         true,
         false},
        {"start refused, edited: kept", Command::StartRefused, Copy::Edited, {}, false, false, false},
        {"mark, edited and read-only again, No keeps it", Command::Mark, Copy::EditedReadOnly,
         PromptAnswer::No, false, false, true},
        {"restore, edited and read-only again, No keeps it", Command::Restore, Copy::EditedReadOnly,
         PromptAnswer::No, false, false, true},
        {"login, edited and read-only again, No keeps it", Command::Login, Copy::EditedReadOnly,
         PromptAnswer::No, false, false, true},
        {"deleted by bob, edited and read-only again: kept",
         Command::Deleted,
         Copy::EditedReadOnly,
         {},
         false,
         false,
         true},
        {"deleted here, edited and read-only again, Yes wipes it", Command::DeletedHere, Copy::EditedReadOnly,
         PromptAnswer::Yes, false, true, true},
        {"rolled back, edited and read-only again, No keeps it", Command::RolledBack, Copy::EditedReadOnly,
         PromptAnswer::No, false, false, true},
        {"start refused, edited and read-only again: kept",
         Command::StartRefused,
         Copy::EditedReadOnly,
         {},
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeletionFixture f;
        ASSERT_TRUE(f.Begin());
        f.central->GetUserOptions().SetItem(&COptions::StoredItems::confirm_document_deletion, false);
        const QString path = f.WorkFolder() + "Copy.odt";
        const bool edited = c.copy == Copy::Edited || c.copy == Copy::EditedReadOnly;
        if (c.copy != Copy::Gone)
            WriteBytes(path, edited ? QByteArray("my changes") : kWritten);
        if (c.copy == Copy::ReadOnly || c.copy == Copy::EditedReadOnly)
            ASSERT_TRUE(SetFileReadOnly(path.toStdString(), true));
        f.doc.GetStateObject().AddWork(2, 2, false, path.toStdString(), {2});
        int checks = 0;
        f.checker.check = [&](const std::vector<vc::documents::WorkFileToCheck>& files, bool,
                              vc::documents::WorkFileCheckOutcome& outcome) {
            ++checks;
            outcome.cancelled = c.check_stopped;
            outcome.completed = !c.check_stopped;
            for (const vc::documents::WorkFileToCheck& file : files)
                outcome.changed.push_back(ReadDescriptor(file.descriptor) != kWritten.toStdString());
            return vc::documents::WorkFileChecker::kRan;
        };
        if (c.answer)
            f.harness.prompter.Answer(*c.answer);

        bool done = false;
        switch (c.command) {
        case Command::Mark:
            f.Know(2, {.name = "Copy.odt"});
            done = f.doc.SetHiddenStatus(true, {2}, 0);
            break;
        case Command::Restore:
            f.Know(2, {.name = "Copy.odt", .hidden = true});
            f.pane.selected = {2};
            done = f.doc.RestoreDeletedDocument();
            break;
        case Command::Login: {
            // The document is not known: another user deleted it meanwhile.
            std::vector<std::int64_t> changed;
            done = f.doc.SessionStateRestore(changed);
            EXPECT_EQ(changed, std::vector<std::int64_t>{2});
            break;
        }
        case Command::Deleted:
            f.doc.ServerNotificationObjectsDeleted({2}, QStringLiteral("bob"));
            done = true;
            break;
        case Command::DeletedHere:
            f.doc.ServerResponseObjectsDeleted({2});
            done = true;
            break;
        case Command::RolledBack: {
            f.Know(2, {.name = "Copy.odt"});
            // The fresh copy is written without the warning before it.
            f.harness.frame.policy.SetAllowSuppression(true);
            f.harness.frame.options.SetShowWarning(WarningShowFlag::Work, false);
            f.harness.secure_deleter.moves_files = true;
            f.dialogs.reconstruction = [](const ReconstructionRequest& request,
                                          ReconstructionOutcome& outcome) {
                outcome.needs_download.assign(request.object_ids.size(), false);
                outcome.success = true;
                for (std::size_t i = 0; i < request.object_ids.size(); ++i) {
                    WriteBytes(QString::fromStdString(request.file_paths[i]), "version 3");
                    outcome.checksums.push_back({3});
                }
                return vc::shell::kResultOk;
            };
            Action rolled_back;
            rolled_back.SetRollbackVersion(7, 1, 2, false, 3, nullptr);
            f.doc.ServerResponseObjectsModified(rolled_back);
            done = true;
            // A copy wiped is written afresh; one kept is left alone.
            EXPECT_EQ(f.dialogs.reconstructions, c.wiped ? 1 : 0);
            break;
        }
        case Command::StartRefused:
            // A lost connection stores the copy with the state; the next
            // start restores it and cannot store the state.
            f.doc.SessionStateInit(true);
            ASSERT_TRUE(f.local_state.has_stream);
            f.doc.ResetSession();
            ASSERT_TRUE(QFile::remove(path));
            f.harness.secure_deleter.queued.clear();
            checks = 0;
            f.harness.engine.script.failing_calls.insert("store_local_persistent_state");
            f.harness.prompter.Answer(PromptAnswer::Ok);
            done = f.doc.Start({});
            break;
        }

        EXPECT_EQ(done, c.done);
        // Read-only or not, every copy present is compared with what was
        // written.
        EXPECT_EQ(checks, c.copy == Copy::Gone ? 0 : 1);
        // One row's missing question must not hide the rows after it.
        if (c.answer && f.harness.prompter.asked().size() != 1u) {
            ADD_FAILURE() << "asked " << f.harness.prompter.asked().size() << " questions, not one";
        } else if (c.answer) {
            const AskedPrompt& asked = f.harness.prompter.asked()[0];
            EXPECT_EQ(asked.text, "The viewing copy of the following document has changed on disk:\n\n" +
                                      path +
                                      "\n\nDo you wish to abort the changes?\n\nIf you answer No, the file "
                                      "stays where it is, as a file of your own.");
            const bool may_cancel = c.command == Command::Mark || c.command == Command::Restore;
            EXPECT_EQ(asked.buttons, may_cancel ? PromptButtons::YesNoCancel : PromptButtons::YesNo);
        } else if (c.command == Command::StartRefused) {
            // The message of the refused start names a copy kept.
            QString told = "The session ended: the documents' state could not be stored.\n\nThe read-only "
                           "copies restored from your last session have been deleted securely. The "
                           "documents you have checked out stay in your work folder.";
            if (!c.wiped)
                told += "\n\nThe read-only copies you changed stay where they are, as files of your "
                        "own:\n\n" +
                        path;
            EXPECT_EQ(f.PromptTexts(), std::vector<QString>{told});
        } else {
            EXPECT_TRUE(f.harness.prompter.asked().empty());
        }
        EXPECT_EQ(f.Wiped(path), c.wiped);
        // The user's changes stay where they are.
        const bool kept = !c.wiped && c.copy != Copy::Gone;
        if (kept) {
            EXPECT_EQ(ReadBytes(path), "my changes");
        }
        // Kept or wiped, the copy is no longer the document's; a command
        // that did not go ahead changed nothing.
        if (c.command == Command::StartRefused)
            EXPECT_FALSE(f.doc.HasStateObject());
        else if (c.command == Command::RolledBack)
            EXPECT_EQ(f.doc.GetStateObject().HasWork(2), c.wiped) << "the fresh copy's";
        else
            EXPECT_EQ(f.doc.GetStateObject().HasWork(2), !c.done);
        if (c.command != Command::Login) {
            // Mark and Restore queue the change of the hidden mark; the
            // fresh copy after a roll-back marks the document read.
            const bool queues = c.command == Command::Mark || c.command == Command::Restore ||
                                (c.command == Command::RolledBack && c.wiped);
            EXPECT_EQ(f.Queue().Count(), queues && c.done ? 1u : 0u);
        }
        // A copy kept without a question is named on the status line (and
        // so in the log).
        const std::vector<QStringList>& details = f.harness.frame.status_details;
        const bool told = std::find(details.begin(), details.end(), QStringList{path}) != details.end();
        EXPECT_EQ(told, c.command == Command::Deleted && kept);
        EXPECT_EQ(f.StatusShown("bob deleted a document whose viewing copy you changed: the copy stays "
                                "where it is, as a file of your own"),
                  told);
        if (c.done && kept) {
            // The detection of new work files offers the kept copy as the
            // user's own file (the menu command: the prompt is cancelled).
            EXPECT_FALSE(f.doc.DetectNewWorkFiles(false, true));
            EXPECT_EQ(f.dialogs.detect_prompts.size(), 1u);
            if (!f.dialogs.detect_prompts.empty())
                EXPECT_EQ(f.dialogs.detect_prompts[0].paths, QStringList{path});
        }
    }
}

} // namespace
} // namespace vc::test::viewing_copy_release_test
