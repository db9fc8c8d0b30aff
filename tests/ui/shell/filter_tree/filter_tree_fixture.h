#pragma once
// A filter tree on a recording host: the options it reads, the area and
// filter it answers, and what the view reported back (chosen filters, folder
// moves, drops on another client).
#include "ui/components/commands/command_target.h"
#include "ui/shell/filter_tree/client_window_probe.h"
#include "ui/shell/filter_tree/filter_tree_host.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <QWidget>

#include <utility>
#include <vector>

namespace vc::test {

class RecordingFilterTreeHost : public vc::shell::FilterTreeHost
{
public:
    const COptions& GetUserOptions() override { return options; }
    vc::shell::AreaType GetActiveType() const override { return area; }
    std::uint32_t GetFilter() const override { return current_filter; }
    void SetFilter(std::uint32_t filter) override { chosen.push_back(filter); }
    void MoveFolderToFolder(const QStringList& new_path, const QStringList& old_path) override
    {
        moves.emplace_back(new_path, old_path);
    }
    void OnDropDocumentsOnWindow(const QPoint& screen_point) override
    {
        client_drops.push_back(screen_point);
    }

    COptions options;
    vc::shell::AreaType area = vc::shell::AreaType::Documents;
    std::uint32_t current_filter = 101;
    std::vector<std::uint32_t> chosen;
    std::vector<std::pair<QStringList, QStringList>> moves;
    std::vector<QPoint> client_drops;
};

class FixedClientWindowProbe : public vc::shell::ClientWindowProbe
{
public:
    bool IsClientWindowAtPoint(const QPoint& /*screen_point*/) const override { return client_window; }
    bool client_window = false;
};

// The main window as the folder menu's commands reach it.
class RecordingMainWindow : public QWidget, public CommandTarget
{
public:
    bool OnCommand(std::uint32_t command_id) override
    {
        received.push_back(command_id);
        return true;
    }
    std::vector<std::uint32_t> received;
};

struct FilterTreeFixture
{
    explicit FilterTreeFixture(std::vector<std::int32_t> hidden = {})
    {
        host.options.SetHiddenFilters(hidden);
        view.Initialize();
        view.AddAllFilters();
        view.UpdateFilters();
        view.resize(320, 900);
    }

    QStringList ChildTexts(const QTreeWidgetItem* item) const
    {
        QStringList texts;
        for (int i = 0; i < item->childCount(); ++i)
            texts.append(item->child(i)->text(0));
        return texts;
    }

    // The label of a filter item without its count.
    QString Label(const QTreeWidgetItem* item) const
    {
        return item->text(0).section(QStringLiteral(" ("), 0, 0);
    }

    QStringList ChildLabels(const QTreeWidgetItem* item) const
    {
        QStringList labels;
        for (int i = 0; i < item->childCount(); ++i)
            labels.append(Label(item->child(i)));
        return labels;
    }

    QTreeWidgetItem* Folder(const QStringList& path) const
    {
        QTreeWidgetItem* item = nullptr;
        view.FolderTree().FindPath(path, &item, nullptr);
        return item;
    }

    // The centre of an item's label in screen coordinates.
    QPoint ScreenPointOf(const QTreeWidgetItem* item) const
    {
        return view.viewport()->mapToGlobal(view.visualItemRect(item).center());
    }

    RecordingFilterTreeHost host;
    FixedClientWindowProbe probe;
    RecordingMainWindow main_window;
    vc::shell::CHostTreeView view{host, probe, &main_window};
};

} // namespace vc::test
