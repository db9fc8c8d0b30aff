#pragma once
// The idle lockout on the main window's session logic over the shell
// harness: a logged-in session on the fake engine, the lockout dialog's
// engine check stepped by hand, recording message and chat areas, and the
// pop-up registry of the fake frame installed.
#include "../frame/frame_fixture.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/secure_input/obfuscated_edit.h"
#include "ui/shell/dialogs/delay_timer.h"
#include "ui/shell/lockout/lockout_dialog.h"
#include "ui/shell/lockout/main_frame_lockout.h"

#include <QPushButton>

#include <functional>
#include <memory>
#include <utility>

namespace vc::test {

inline const QString kLockoutTitle = QStringLiteral("Vellumcrest - Inactivity Lockout");

// A delay that passes only when the test fires it.
class SteppedDelayTimer : public DelayTimer
{
public:
    void Start(int milliseconds, std::function<void()> fired) override
    {
        started_with = milliseconds;
        fired_ = std::move(fired);
    }
    void Stop() override { fired_ = nullptr; }
    bool Running() const { return static_cast<bool>(fired_); }
    void Fire()
    {
        if (auto fired = std::exchange(fired_, nullptr))
            fired();
    }
    int started_with = 0;

private:
    std::function<void()> fired_;
};

struct LockoutRecordingMessages : FakeMessagesArea
{
    void SetLockout(bool locked_out) override { changes.push_back(locked_out); }
    std::vector<bool> changes;
};

struct LockoutRecordingChat : FakeChatArea
{
    void SetLockout(bool locked_out) override { changes.push_back(locked_out); }
    std::vector<bool> changes;
};

class LockoutFixture : public FrameFixture
{
public:
    static constexpr std::int64_t kStart = 100'000;

    vc::shell::MainFrameLockoutPorts LockoutPorts()
    {
        return {harness.frame,    window,       session,      harness.engine, documents,
                lockout_messages, lockout_chat, profile,      harness.clock,  harness.prompter,
                harness.waits,    nullptr,      &engine_check};
    }
    // The status texts from the next lockout on.
    void ForgetStatusTexts() { harness.frame.status_messages.clear(); }
    void MinutesLater(std::int64_t minutes) { harness.clock.SetNow(harness.clock.Now() + minutes * 60); }

    static vc::shell::LockoutDialog* DialogOf(QWidget* modal)
    {
        auto* dialog = qobject_cast<vc::shell::LockoutDialog*>(modal);
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    // Types into the pass-phrase field as the user would, then presses OK.
    static ModalScript::Action Enter(std::string passphrase)
    {
        return [passphrase](QWidget* modal) {
            auto* field = modal->findChild<CObfuscatedEdit*>(QStringLiteral("passphrase"));
            ASSERT_NE(field, nullptr);
            field->SetText(ObfuscatedString(passphrase.c_str()));
            auto* ok = qobject_cast<QPushButton*>(FindControl(modal, kIdOk));
            ASSERT_NE(ok, nullptr);
            ok->click();
        };
    }
    std::string RightPassphrase() const { return harness.engine.script.current_passphrase; }

    bool clock_started = (harness.clock.SetNow(kStart), true);
    ScopedPopupRegistry installed{harness.frame.popups};
    SteppedDelayTimer engine_check;
    LockoutRecordingMessages lockout_messages;
    LockoutRecordingChat lockout_chat;
    vc::shell::CMainFrameLockout lockout{LockoutPorts()};
};

} // namespace vc::test
