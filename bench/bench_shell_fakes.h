#pragma once
// The shell's fakes a documents controller is built on in the benchmarks,
// without the test bench's modal script: dialogs show and run to their end.
#include "support/shell/shell_harness.h"

#include <QTemporaryDir>

namespace vc::bench {

struct ShellFakes
{
    vc::test::ScriptedPrompter prompter;
    vc::test::ManualClock clock;
    vc::test::WaitCounter waits;
    vc::test::LaunchRecorder launcher;
    vc::test::MessageRecorder window;
    QTemporaryDir data_folder;
    vc::test::FakeEngine engine;
    vc::test::FakeMainFrame frame{engine};
    vc::test::FakePaneHost panes;
    vc::test::FakeLocalFolders folders{data_folder.path()};
    vc::test::FakeDocumentsArea documents;
    vc::test::FakeMessagesArea messages;
    vc::test::FakeChatArea chat;
    vc::test::FakeBackupArea backup;
    vc::test::FakeUserDirectoryArea users;
    vc::test::FakeSecureDeleteDialogs secure_delete_dialogs;
    vc::test::FakeSecureDeleter secure_deleter;
    vc::test::FakeMailSender mail;
};

} // namespace vc::bench
