// The data-folder warning remembers the one folder the user chose not to be
// warned about again.
#include "warning_fixture.h"

#include "support/ui/modal_script.h"
#include "ui/components/profile/profile.h"
#include "ui/components/warnings/database_path_warning.h"
#include "ui/components/warnings/warning_kinds.h"

#include <gtest/gtest.h>

namespace {

using vc::test::ModalScript;
using vc::test::WarningSession;

// Seeds the stored folder in the profile, scripts one user reaction per case, calls
// ShowDatabasePathWarning and compares the stored folder afterwards. The entry is read a second
// time from inside the open dialog, since it has to be emptied before the user answers. That is
// why a killed dialog leaves neither the old folder nor the new one behind.
enum class Answer { NotShown, Tick, NoTick, TickThenKilled };

TEST(DatabasePathWarning, RemembersOnlyATickedFolderOfADialogThatWasNotKilled)
{
    struct Case
    {
        QString stored;
        QString directory;
        Answer answer;
        QString stored_after;
    };
    const Case cases[] = {
        {"/data/vault", "/data/vault", Answer::NotShown, "/data/vault"},
        {"", "/data/vault", Answer::Tick, "/data/vault"},
        {"/data/vault", "/net/share/vault", Answer::Tick, "/net/share/vault"},
        // Exact comparison: a trailing separator is another folder.
        {"/data/vault", "/data/vault/", Answer::NoTick, ""},
        {"/data/vault", "/net/share/vault", Answer::TickThenKilled, ""},
    };
    for (const Case& c : cases) {
        WarningSession session(true);
        Profile profile;
        profile.WriteProfileString("Warnings", "Database Path", c.stored);
        // This marker differs from the empty string expected below, so a dialog that never ran the
        // script's step cannot pass for one that found the entry cleared.
        QString stored_while_shown = "(not shown)";
        ModalScript script;
        if (c.answer != Answer::NotShown) {
            script.Expect(WarningTitle(kWarningDatabasePath, "test")).Run([&](QWidget*) {
                // The "(absent)" default tells a missing entry from an empty one: the old folder
                // has to be overwritten with "", not removed.
                stored_while_shown = profile.GetProfileString("Warnings", "Database Path", "(absent)");
            });
            if (c.answer != Answer::NoTick)
                script.Tick("Do not show this warning again");
            // The box is already ticked here, so the kill alone must keep "/net/share/vault" from
            // being stored.
            if (c.answer == Answer::TickThenKilled)
                script.Run([&](QWidget*) { session.registry.KillAllPopups(); });
            else
                script.Press("OK");
        }
        ShowDatabasePathWarning(c.directory, nullptr);
        EXPECT_TRUE(script.finished()) << c.directory.toStdString();
        EXPECT_EQ(profile.GetProfileString("Warnings", "Database Path").toStdString(),
                  c.stored_after.toStdString())
            << c.directory.toStdString();
        if (c.answer != Answer::NotShown) {
            EXPECT_EQ(stored_while_shown, "") << "the old folder is forgotten before the warning shows";
        }
    }
}

} // namespace
