#pragma once
// The log pane below the lists: status messages and, when asked for, trace-log
// lines. PostLogLine is the one way to add lines and is safe from any thread:
// it copies the text and the detail lines into a posted message (1025) that
// the view handles on its own thread. The view splits every text at line
// feeds, adds each non-empty line as one item, prefixed with the local date
// and time and " - " when "Main Window Settings"/"Show Log Times" was "true"
// at construction, and shows the newest. A post that takes the pane above
// 1100 items drops the oldest in blocks of 101 until at most 1100 remain, so
// the pane keeps at most the last 1100 lines whatever one post holds; lines
// of a post that would go at once never become items. Posts already queued
// when the view takes one are inserted with it at once, in their order, with
// the same lines kept as if each came alone.
//
// The lines are a report list without a header: one column "Message" as
// wide as its longest line, but never narrower than the view, so that a
// short line's row still spans the pane and a long one scrolls sideways.
#include <QStringList>
#include <QTreeWidget>

#include <cstdint>
#include <optional>

namespace vc::shell {

class CHostLogView : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr std::uint32_t kPostLogLineMessage = 1025;
    static constexpr int kMostItems = 1100;
    static constexpr int kItemsDroppedAtOnce = 101;

    explicit CHostLogView(QWidget* parent = nullptr);

    // A missing text or detail list adds nothing of its own; a missing view
    // takes nothing.
    static void PostLogLine(const std::optional<QString>& text, const std::optional<QStringList>& details,
                            CHostLogView* view);

    bool ShowsTimes() const { return show_times_; }
    QStringList Lines() const;
    int LineCount() const { return topLevelItemCount(); }

protected:
    void customEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Turns one post into lines kept aside until the burst it came in is
    // inserted, and drops the oldest lines its trimming would drop.
    void GatherLines(const std::optional<QString>& text, const std::optional<QStringList>& details);
    void InsertGatheredLines();
    // The column takes its longest line's width, at least the view's.
    void FitColumn();
    int LineWidth(const QTreeWidgetItem* item) const;
    // Measures every line again: after the oldest lines went, or the font
    // or style changed.
    void MeasureLongestLine();

    bool show_times_;
    // The longest held line's width, kept as lines come so that a new line
    // costs one measurement rather than one for every line held.
    int longest_line_ = 0;
    // The posts handled while this view takes the lines already queued.
    bool gathering_ = false;
    QStringList gathered_;
    // The held lines, from the oldest, that the gathered posts dropped.
    int dropped_held_ = 0;
};

} // namespace vc::shell
