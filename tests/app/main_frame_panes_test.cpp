// The program's window with its panes placed: the session view is the host
// view (tree and list host above, log pane below), the session's log lines
// reach the log pane from any thread, and "Status &Window" shows and hides
// the log pane with its tick (and is ignored while another command runs).
#include "app/client_app.h"
#include "app/main_frame.h"
#include "app/main_frame_wiring.h"
#include "support/ui/modal_script.h"
#include "support/ui/scripted_prompter.h"
#include "support/ui/wait_until.h"
#include "ui/components/list/vellum_list_model.h"
#include "ui/components/menus/ow_menu.h"
#include "ui/documents/pane/doc_filter_state_data.h"
#include "ui/documents/pane/doc_list_view.h"
#include "ui/documents/pane/doc_view.h"
#include "ui/shell/commands/command_table.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/frame_parts/host_list_view.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <QAction>

#include <gtest/gtest.h>

#include <thread>

namespace vc::app {
namespace {

// Checks the program's main window offline, with the panes built by application start-up and no
// login. The fixture starts the application for each test and borrows the main window and its host
// view. The tests then drive these through window calls, command actions and the wiring's data and
// panes, and read the result back from the widgets. The host view already exists while the splash
// is still the central widget, so panes can be examined without being on screen.
class WindowWithPanes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app_.InitInstance());
        window_ = static_cast<CMainFrame*>(app_.MainWindow());
        host_ = app_.Wiring()->Panes().HostView();
        ASSERT_NE(host_, nullptr);
    }
    // GoogleTest runs this even when an assertion in SetUp failed, so the application is also shut
    // down after a failed start.
    void TearDown() override { app_.ExitInstance(0); }

    // Declared before app_, which is constructed with it; members are destroyed in reverse order,
    // so the prompter outlives the application.
    test::ScriptedPrompter prompter_;
    CClientApp app_{prompter_};
    CMainFrame* window_ = nullptr;
    shell::CHostView* host_ = nullptr;
};

TEST_F(WindowWithPanes, TheSessionViewIsTheHostViewWithTheTreeAndTheListsAboveTheLogPane)
{
    EXPECT_EQ(window_->centralWidget(), window_->SplashView());
    EXPECT_TRUE(host_->IsInitialized());
    EXPECT_EQ(host_->widget(0), host_->ColumnSplitter());
    EXPECT_EQ(host_->widget(1), host_->LogView());
    EXPECT_EQ(host_->ColumnSplitter()->widget(0), host_->TreeView());
    EXPECT_EQ(host_->ColumnSplitter()->widget(1), host_->ListView());

    window_->ShowStatusWindow(true);
    window_->ShowSessionView();
    EXPECT_EQ(window_->centralWidget(), host_);
    // Resetting the session data alone must bring the splash back; the test makes no call on the
    // window for it.
    app_.Wiring()->Data().ResetToDisconnected();
    EXPECT_EQ(window_->centralWidget(), window_->SplashView());
}

TEST_F(WindowWithPanes, StatusMessagesAndLinesPostedFromOtherThreadsReachTheLogPane)
{
    // The detail text is split at line breaks and its empty line dropped, so "first\n\nsecond"
    // becomes two rows after the message.
    app_.Wiring()->Data().ShowStatusMessage(QStringLiteral("Logging in..."),
                                            {QStringLiteral("first\n\nsecond")});
    // The join ends the thread before the wait starts, so only the delivery to the pane can still
    // be pending.
    std::thread([this] {
        app_.Wiring()->Panes().PostLogLine(QStringLiteral("Connected to Vellumcrest"), {});
    }).join();
    const QStringList expected{"Logging in...", "first", "second", "Connected to Vellumcrest"};
    EXPECT_TRUE(test::WaitUntil([&] { return host_->LogView()->Lines() == expected; }, 5000))
        << host_->LogView()->Lines().join('|').toStdString();
}

TEST_F(WindowWithPanes, StatusWindowTogglesTheLogPaneAndItsTick)
{
    QAction* status_window = window_->CommandAction(shell::kStatusWindowCommand);
    ASSERT_NE(status_window, nullptr);
    // "Status Window Visible" is 1 unless stored otherwise.
    EXPECT_TRUE(status_window->isChecked());
    EXPECT_TRUE(app_.Wiring()->Data().IsStatusWindowVisible());
    // The pane starts shown, so the first trigger must give false and the second true.
    for (const bool shown : {false, true}) {
        status_window->trigger();
        EXPECT_EQ(status_window->isChecked(), shown);
        EXPECT_EQ(app_.Wiring()->Data().IsStatusWindowVisible(), shown);
        EXPECT_EQ(host_->IsStatusWindowVisible(), shown);
        // The splash is the central widget here, so visibility is asked relative to the host view;
        // isVisible() would be false in both rounds.
        EXPECT_EQ(host_->LogView()->isVisibleTo(host_), shown);
    }
}

TEST_F(WindowWithPanes, StatusWindowIsIgnoredWhileAnotherCommandRuns)
{
    QAction* status_window = window_->CommandAction(shell::kStatusWindowCommand);
    ASSERT_NE(status_window, nullptr);
    test::ModalScript script;
    // The script is set up before the Connect command because the trigger at the end returns only
    // once the dialog closes. Status Window is therefore triggered while Connect is still running,
    // and Cancel then ends it.
    script.Expect("Vellumcrest - Connect to Server")
        .Run([status_window](QWidget*) { status_window->trigger(); })
        .Press("Cancel");
    window_->CommandAction(shell::CMainFrameSession::kConnectCommand)->trigger();
    EXPECT_TRUE(script.finished());
    // An enabled checkable action flips its tick when triggered, so ignoring the command means the
    // tick must also end up unchanged.
    EXPECT_TRUE(status_window->isChecked());
    EXPECT_TRUE(host_->IsStatusWindowVisible());
}

TEST_F(WindowWithPanes, TheListHostShowsTheDocumentsPaneAndTheOtherAreasPanes)
{
    shell::CHostListView* list_host = host_->ListView();
    documents::CDocView* documents = app_.Wiring()->Panes().DocumentsPane();
    ASSERT_NE(documents, nullptr);
    // Addresses are compared: the list host must hold the very pane the wiring hands out, not
    // another of the same type.
    EXPECT_EQ(&list_host->Pane(shell::AreaType::Documents), documents);
    EXPECT_EQ(documents->ListView().GetListCtrl().ListModel()->columnCount(), 17);
    EXPECT_EQ(documents->SearchRowHeight(), 0);
    EXPECT_EQ(list_host->Pane(shell::AreaType::Messages).objectName(), QStringLiteral("Messages"));

    // The list host's questions reach the list: its state, restored for a folder filter.
    list_host->SetActiveType(static_cast<std::int32_t>(shell::AreaType::Documents));
    EXPECT_FALSE(list_host->IsLabelEditing());
    std::unique_ptr<shell::FilterStateData> state = list_host->GetFilterStateData();
    // With Documents active, the state behind the base pointer must be the documents' own type.
    ASSERT_NE(dynamic_cast<documents::DocFilterStateData*>(state.get()), nullptr);
    state->filter_id = 1100;
    list_host->SetFilterStateData(*state);

    // Until the controller lands nothing may be renamed, and the row menu
    // takes its pictures from the window's toolbar strip.
    const std::unique_ptr<OwMenu> menu = documents->ListView().MakeRowMenu();
    // The commands sit one level down, in the submenu of the row menu's first action; menu stays
    // in scope while popup is used.
    const QMenu* popup = menu->actions().first()->menu();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->actions().first()->icon().isNull()) << "Edit has a toolbar picture";
}

} // namespace
} // namespace vc::app
