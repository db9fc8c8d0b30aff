#pragma once
// The main window's indicators over the frame fixture: a real status bar,
// documents and chat areas that answer set counts and record chat ids, a
// flush dialog the test opens or not, and no notification area unless a
// test asks for one; an online session on the fake engine.
#include "../frame/frame_fixture.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/tray/system_tray.h"
#include "ui/shell/frame_parts/client_status_bar.h"
#include "ui/shell/indicators/main_frame_indicators.h"

#include <QDialog>
#include <QProgressBar>

namespace vc::test {

struct CountingDocuments : FakeDocumentsArea
{
    std::int32_t GetNumDocumentsInFilter() const override { return unread; }
    std::int32_t unread = 0;
};

struct ChatIdRecorder : FakeChatArea
{
    void ActivateChatFrame(std::int64_t chat_id) override { activated.push_back(chat_id); }
    std::vector<std::int64_t> activated;
};

class IndicatorsFixture : public FrameFixture
{
public:
    IndicatorsFixture()
    {
        EXPECT_TRUE(StartSession());
        harness.frame.user_data_loaded = true;
        harness.frame.session_state = vc::shell::FrameSessionState::Online;
        harness.clock.Advance(10'000);
    }

    vc::shell::MainFrameIndicatorsPorts IndicatorPorts()
    {
        return {harness.frame,
                window,
                *central,
                bar,
                unread_documents,
                chat_ids,
                harness.sounds,
                harness.secure_deleter,
                harness.clock,
                command_guard,
                [this] { return unread_messages; },
                [this] { return flush_dialog.get(); },
                nullptr,
                nullptr,
                tray_available};
    }
    int Bar(int index) const { return bar.ProgressBar(index).value(); }
    COptions& Options() { return harness.frame.options; }

    ScopedPopupRegistry installed{harness.frame.popups};
    vc::shell::CClientStatusBar bar;
    CountingDocuments unread_documents;
    ChatIdRecorder chat_ids;
    std::size_t unread_messages = 0;
    bool command_guard = false;
    bool tray_available = false;
    std::unique_ptr<vc::shell::SecureDeleteFlushDialog> flush_dialog;
    vc::shell::CMainFrameIndicators indicators{IndicatorPorts()};
};

} // namespace vc::test
