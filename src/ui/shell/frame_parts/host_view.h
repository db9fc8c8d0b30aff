#pragma once
// The main window's client area while a session is shown: two rows, the
// filter tree and the list host side by side above, the log pane below.
//
// Proportions live in "Main Window Settings": "Column Splitter Ratio" (the
// tree's share of the width, default 0.2; with none stored, at least what
// shows the filters' labels whole, up to half the width) and "Row Splitter Ratio" (the
// upper row's share of the height while the log pane shows, default 0.80).
// A stored column ratio outside 0..1 gives 0.2; a stored row ratio outside
// 0..1 gives 0.1 - a log pane of nine tenths, so that the user sees at once
// that something was off. A user's drag of the row bar becomes the ratio;
// hiding and showing the log pane, and resizing the window, keep it. Every
// pane keeps at least 10 pixels. The ratios and "Status Window Visible" are
// written back when the view goes, once a central interface was set.
//
// Fatal (our own misuse): views made twice or without their panes, and
// Initialize without a central interface.
#include "ui/components/splitter/flat_splitter.h"
#include "ui/shell/frame_parts/host_list_view.h"
#include "ui/shell/frame_parts/host_log_view.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class CCentralInterface;

namespace vc::shell {

class CHostTreeView;

class CHostView : public CFlatSplitterWnd
{
    Q_OBJECT

public:
    static constexpr double kDefaultColumnRatio = 0.2;
    static constexpr double kDefaultRowRatio = 0.8;
    // What an unusable stored row ratio becomes.
    static constexpr double kOutOfRangeRowRatio = 0.1;
    static constexpr int kMinimumPane = 10;
    // The most of the width the tree takes to show its labels whole.
    static constexpr double kMostDefaultTreeShare = 0.5;

    explicit CHostView(QWidget* parent = nullptr);
    ~CHostView() override;

    // Puts the panes in place: the log pane below, the tree (left) and the
    // list host (right) above. The host view takes both.
    void InitializeViews(CHostTreeView* tree, CHostListView* list);
    // Restores the proportions and the log pane's visibility (through the main
    // window's show_status_window when given, so that it can follow; else
    // directly).
    void Initialize(CCentralInterface* central, const std::function<void(bool)>& show_status_window = {});

    void OnSessionStart();
    void OnSessionEnd();
    // False until initialised.
    bool ShowStatusWindow(bool show);
    bool IsStatusWindowVisible() const { return status_window_visible_; }
    bool IsLabelEditing() const;
    bool IsInitialized() const { return initialized_; }

    // Safe from any thread.
    void PostLogLine(const std::optional<QString>& text, const std::optional<QStringList>& details) const;

    double RowRatio() const { return row_ratio_; }
    CHostTreeView* TreeView() const { return tree_; }
    CHostListView* ListView() const { return list_; }
    CHostLogView* LogView() const { return log_; }
    CFlatSplitterWnd* ColumnSplitter() const { return columns_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int ClientHeight() const;
    // The least width of the tree when no proportion is stored.
    int LeastDefaultTreeWidth(int width) const;
    void ApplyRowRatio();
    void SaveSettings() const;

    CCentralInterface* central_ = nullptr;
    CFlatSplitterWnd* columns_ = nullptr;
    CHostTreeView* tree_ = nullptr;
    CHostListView* list_ = nullptr;
    CHostLogView* log_ = nullptr;
    bool status_window_visible_ = true;
    double row_ratio_ = kDefaultRowRatio;
    bool initialized_ = false;
};

} // namespace vc::shell
