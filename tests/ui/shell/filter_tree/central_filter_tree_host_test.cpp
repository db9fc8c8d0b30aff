// The filter tree in the program: the user's choices and drops on another
// client reach the central interface, folder moves the documents controller.
#include "../central/central_fixture.h"
#include "ui/shell/filter_tree/central_filter_tree_host.h"
#include "ui/shell/filter_tree/client_window_probe.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <gtest/gtest.h>

namespace vc::test {
namespace {

using vc::shell::AreaType;

class NoClientWindows : public vc::shell::ClientWindowProbe
{
public:
    bool IsClientWindowAtPoint(const QPoint&) const override { return false; }
};

TEST(CentralFilterTreeHost, ChoicesReachTheCentralInterfaceAndMovesTheDocuments)
{
    CentralFixture f;
    ASSERT_TRUE(f.StartSession());
    vc::shell::CentralFilterTreeHost host(*f.central, f.documents);
    NoClientWindows probe;
    vc::shell::CHostTreeView view(host, probe, nullptr);
    view.Initialize();
    view.AddAllFilters();
    view.UpdateFilters();
    const std::uint32_t folder = view.AddPath(5, false, {"Reports"});

    view.setCurrentItem(view.FilterItem(202));
    EXPECT_EQ(f.central->GetActiveType(), static_cast<std::int32_t>(AreaType::Messages));
    EXPECT_EQ(f.central->GetFilter(), 202u);
    QTreeWidgetItem* reports = nullptr;
    ASSERT_TRUE(view.FolderTree().FindPath({"Reports"}, &reports, nullptr));
    view.setCurrentItem(reports);
    EXPECT_EQ(f.central->GetActiveType(), static_cast<std::int32_t>(AreaType::Documents));
    EXPECT_EQ(f.central->GetFilter(), folder);

    f.documents.ClearCalls();
    view.OnEndLabelEdit(reports, "Summaries");
    // Without a hand-over installed, a drop on a window asks the documents area nothing.
    host.OnDropDocumentsOnWindow(QPoint(10, 10));
    EXPECT_EQ(f.documents.calls(), (std::vector<std::string>{"MoveFolderToFolder"}));
}

} // namespace
} // namespace vc::test
