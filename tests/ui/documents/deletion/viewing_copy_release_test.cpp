// A viewing copy that Mark for deletion, Restore or the login (its document
// deleted by someone else meanwhile) lets go: the program wrote it
// read-only, so a copy the user made writable and changed is asked about
// first, and one kept stays where it is as a file of the user's own. A
// colleague's deletion seen during the session asks nothing: such a copy is
// kept, and the status line says where. Copies as the program left them are
// wiped without a word, as before.
#include "deletion_fixture.h"

#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "ui/shell/options/user_options.h"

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
};
enum class Copy {
    ReadOnly, // as the program wrote it
    Writable, // made writable, content untouched
    Edited,   // made writable and changed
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
    // The command went ahead (for the login: the restoration went on).
    bool done;
};

TEST(ViewingCopyRelease, AChangedCopyIsAskedAboutTheOthersAreWiped)
{
    const Case cases[] = {
        {"mark, read-only copy", Command::Mark, Copy::ReadOnly, {}, false, true, true},
        {"mark, writable but untouched", Command::Mark, Copy::Writable, {}, false, true, true},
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeletionFixture f;
        ASSERT_TRUE(f.Begin());
        f.central->GetUserOptions().SetItem(&COptions::StoredItems::confirm_document_deletion, false);
        const QString path = f.WorkFolder() + "Copy.odt";
        WriteBytes(path, c.copy == Copy::Edited ? QByteArray("my changes") : kWritten);
        if (c.copy == Copy::ReadOnly)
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
        }

        EXPECT_EQ(done, c.done);
        EXPECT_EQ(checks, c.copy == Copy::ReadOnly ? 0 : 1);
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
        } else {
            EXPECT_TRUE(f.harness.prompter.asked().empty());
        }
        EXPECT_EQ(f.Wiped(path), c.wiped);
        if (!c.wiped) {
            EXPECT_EQ(ReadBytes(path), "my changes");
        }
        // Kept or wiped, the copy is no longer the document's; a command
        // that did not go ahead changed nothing.
        EXPECT_EQ(f.doc.GetStateObject().HasWork(2), !c.done);
        if (c.command != Command::Login) {
            const bool queues = c.command == Command::Mark || c.command == Command::Restore;
            EXPECT_EQ(f.Queue().Count(), queues && c.done ? 1u : 0u);
        }
        // A copy kept without a question is named on the status line (and
        // so in the log).
        const std::vector<QStringList>& details = f.harness.frame.status_details;
        const bool told = std::find(details.begin(), details.end(), QStringList{path}) != details.end();
        EXPECT_EQ(told, c.command == Command::Deleted && !c.wiped);
        EXPECT_EQ(f.StatusShown("bob deleted a document whose viewing copy you changed: the copy stays "
                                "where it is, as a file of your own"),
                  told);
        if (c.done && !c.wiped) {
            // The detection of new work files offers the kept copy as the
            // user's own file (the menu command: the prompt is cancelled).
            EXPECT_FALSE(f.doc.DetectNewWorkFiles(false, true));
            ASSERT_EQ(f.dialogs.detect_prompts.size(), 1u);
            EXPECT_EQ(f.dialogs.detect_prompts[0].paths, QStringList{path});
        }
    }
}

} // namespace
} // namespace vc::test::viewing_copy_release_test
