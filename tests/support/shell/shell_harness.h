#pragma once
// The shell test bench: a fake behind every port, wired together headless.
// The fake engine posts its codes through the program's poster to a
// recording window (window message 3025 + code); modal windows are answered
// by the modal script, message boxes by the scripted prompter. Everything
// lives for one test.
#include "support/shell/fake_areas.h"
#include "support/shell/fake_dialogs.h"
#include "support/shell/fake_engine.h"
#include "support/shell/fake_local_folders.h"
#include "support/shell/fake_main_frame.h"
#include "support/shell/fake_pane_host.h"
#include "support/shell/fake_platform.h"
#include "support/ui/beep_counter.h"
#include "support/ui/manual_clock.h"
#include "support/ui/message_recorder.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "ui/components/shell/launch_recorder.h"

#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace vc::test {

// An engine code as the window received it.
struct EngineCode
{
    std::int32_t code;
    std::int32_t a;
    std::int32_t b;
};

class ShellHarness
{
public:
    ShellHarness();

    // Opens and starts a session on the fake engine; the frame follows.
    bool StartOnline();
    bool StartOffline();
    // The engine codes the window has received so far.
    std::vector<EngineCode> EngineCodes() const;
    // Runs the event loop until count codes have arrived.
    bool WaitForEngineCodes(std::size_t count);

    ModalScript modal;
    ScriptedPrompter prompter;
    ManualClock clock;
    BeepCounter beeper;
    WaitCounter waits;
    LaunchRecorder launcher;
    MessageRecorder window;
    QTemporaryDir data_folder;

    FakeEngine engine;
    FakeMainFrame frame{engine};
    FakePaneHost panes;
    FakeLocalFolders folders{data_folder.path()};

    FakeDocumentsArea documents;
    FakeMessagesArea messages;
    FakeChatArea chat;
    FakeBackupArea backup;
    FakeUserDirectoryArea users;

    FakeSecurityDialogs security_dialogs;
    FakeAccountDialogs account_dialogs;
    FakeSecureDeleteDialogs secure_delete_dialogs;

    FakeSecretStore secrets;
    FakeSoundPlayer sounds;
    FakeFileProbe files;
    FakeSecureDeleter secure_deleter;
    FakeMailSender mail;
};

} // namespace vc::test
