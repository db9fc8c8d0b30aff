// A session's end over the shell harness with the real secure-delete queue:
// the central interface asks for the flush notice and runs the program's
// flush dialog, the queue's messages reach the main window's indicators, and
// the dialog ends when the queue reports itself empty, or by Skip where the
// office allows it, leaving the file in hand for the next session.
#include "../frame/frame_fixture.h"
#include "support/shell/recording_wiper.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/messages/window_message_target.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/shell/frame_parts/client_status_bar.h"
#include "ui/shell/indicators/main_frame_indicators.h"
#include "ui/shell/secure_delete/secure_delete_dialogs_qt.h"
#include "ui/shell/secure_delete/secure_delete_manager.h"
#include "ui/shell/secure_delete/wipe_queue.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vc::test::secure_delete_session_end_test {

// The main window's side of the queue's messages: each goes to the
// indicators, as the program's window hands it over.
class IndicatorRelay : public QObject
{
public:
    MessageTarget* target() { return &target_; }
    std::function<void(std::uint32_t, std::uintptr_t, std::intptr_t)> deliver;

protected:
    void customEvent(QEvent* event) override
    {
        if (const WindowMessageEvent* message = AsWindowMessage(event); message != nullptr && deliver)
            deliver(message->number(), message->first(), message->second());
    }

private:
    WindowMessageTarget target_{this};
};

class SessionEndBench : public CentralFixture
{
public:
    explicit SessionEndBench(bool skip_allowed)
    {
        harness.frame.user_data_loaded = true;
        harness.frame.policy.AllowSecureDeleteSkip = skip_allowed;
        manager.SetWiper(&wiper);
        secure_deleter = &manager;
        central = MakeCentral();
        flush_dialog = vc::shell::QtSecureDeleteDialogs(nullptr).MakeFlushDialog(
            harness.frame.GetOfficeOptions().AllowSecureDeleteSkip);
        indicators = std::make_unique<vc::shell::CMainFrameIndicators>(vc::shell::MainFrameIndicatorsPorts{
            harness.frame, frame_window, *central, bar, documents, chat, harness.sounds, manager,
            harness.clock, command_guard, [] { return std::size_t{0}; },
            [this] { return flush_dialog.get(); }, nullptr, nullptr, false});
        relay.deliver = [this](std::uint32_t number, std::uintptr_t first, std::intptr_t second) {
            if (number == vc::shell::WipeQueue::kFlushedMessage && flush_dialog != nullptr &&
                flush_dialog->IsOpen())
                ended_by_flush = true;
            indicators->OnWindowMessage(number, first, second);
        };
    }
    ~SessionEndBench()
    {
        central.reset();
        flush_dialog.reset();
        indicators.reset();
        manager.Stop();
    }
    SessionEndBench(const SessionEndBench&) = delete;
    SessionEndBench& operator=(const SessionEndBench&) = delete;

    QString Wipe() { return harness.folders.GetSecureDeleteTempFolder(); }

    ScopedPopupRegistry installed{harness.frame.popups};
    FakeFrameWindow frame_window;
    IndicatorRelay relay;
    RecordingWiper wiper;
    vc::shell::SecureDeleteManager manager{relay.target()};
    vc::shell::CClientStatusBar bar;
    bool command_guard = false;
    std::unique_ptr<vc::shell::CMainFrameIndicators> indicators;
    bool ended_by_flush = false;
};

TEST(SecureDeleteSessionEnd, TheFlushDialogWaitsForTheQueueAndOffersSkipOnlyWhereAllowed)
{
    const struct
    {
        const char* what;
        bool skip_allowed;
        bool wiped; // else skipped: the file waits for the next session
    } cases[] = {
        {"no skip: ends when the queue is empty", false, true},
        {"skipped", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SessionEndBench b(c.skip_allowed);
        ASSERT_TRUE(b.StartSession());
        ASSERT_TRUE(b.manager.IsRunning());
        const QString file = b.harness.data_folder.path() + "/clear.doc";
        {
            QFile clear(file);
            ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
            clear.write(QByteArray(20000, 'c'));
        }
        // The file stays in the worker's hands until the dialog is up.
        b.wiper.Close();
        ASSERT_TRUE(b.manager.EnqueueFile(file));
        ASSERT_TRUE(b.wiper.WaitUntilHeld(30000));

        ModalScript& modal = b.harness.modal;
        modal.Expect("Vellumcrest - Secure Delete").Run([&](QWidget* dialog) {
            auto* skip = qobject_cast<QPushButton*>(FindControl(dialog, kIdCancel));
            ASSERT_NE(skip, nullptr);
            EXPECT_EQ(skip->isVisible(), c.skip_allowed);
            EXPECT_EQ(skip->isEnabled(), c.skip_allowed);
            if (c.skip_allowed)
                skip->click();
            else
                b.wiper.Open();
        });
        b.central->Stop();

        EXPECT_TRUE(modal.finished());
        EXPECT_FALSE(b.manager.IsRunning());
        EXPECT_EQ(b.flush_dialog, nullptr) << "the window lets the ended dialog go";
        EXPECT_EQ(b.ended_by_flush, c.wiped);
        const QStringList left = QDir(b.Wipe()).entryList(QDir::Files);
        EXPECT_EQ(left.size(), c.wiped ? 0 : 1);
        const std::vector<RecordingWiper::Wiped> wiped = b.wiper.wiped();
        ASSERT_EQ(wiped.size(), 1u);
        EXPECT_EQ(wiped[0].outcome,
                  c.wiped ? vc::shell::WipeOutcome::Wiped : vc::shell::WipeOutcome::Aborted);
    }
}

} // namespace vc::test::secure_delete_session_end_test
