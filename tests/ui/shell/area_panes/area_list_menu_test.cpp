// The row menu every area's list opens as the area list base does it: by
// the mouse on a row only, and by the menu key only with a selection, at
// the first selected row. The backup list, whose menu creates a job with
// no row, opens it anywhere and is tested with its own list.
#include "../../documents/pane/doc_pane_fixture.h"
#include "../../messages/pane/msg_pane_fixture.h"
#include "../../users/directory/user_dir_pane_fixture.h"

#include "ui/components/menus/ow_menu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include <vector>

namespace vc::test::area_list_menu_test {
namespace {

void FillOneRow(DocPaneFixture& f)
{
    f.Fill({SampleRow(7)});
}
void FillOneRow(MsgPaneFixture& f)
{
    f.Fill({SampleMessage(7)});
}
void FillOneRow(UserDirPaneFixture& f)
{
    f.Fill({SampleUser(QStringLiteral("bob"))});
}

template <class Fixture> class AreaListMenu : public ::testing::Test
{
};
using AreaPaneFixtures = ::testing::Types<DocPaneFixture, MsgPaneFixture, UserDirPaneFixture>;
TYPED_TEST_SUITE(AreaListMenu, AreaPaneFixtures);

TYPED_TEST(AreaListMenu, OpensOnRowsAndFromTheKeyboardOnlyWithASelection)
{
    TypeParam f;
    f.pane.show();
    FillOneRow(f);
    std::vector<QPoint> shown;
    f.List().SetMenuTracker([&shown](OwMenu&, const QPoint& point) { shown.push_back(point); });
    CVellumListCtrl& list = f.Ctrl();
    QContextMenuEvent key_without_selection(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(&list, &key_without_selection);
    EXPECT_TRUE(shown.empty());

    const QPoint on_row = list.visualRect(list.model()->index(0, 0)).center();
    const QPoint below = QPoint(on_row.x(), list.viewport()->height() - 2);
    for (const QPoint& point : {below, on_row}) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, list.viewport()->mapToGlobal(point));
        QApplication::sendEvent(list.viewport(), &event);
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front(), list.viewport()->mapToGlobal(on_row));

    list.selectionModel()->select(list.model()->index(0, 0),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(&list, &key);
    ASSERT_EQ(shown.size(), 2u);
    const QRect rect = list.visualRect(list.model()->index(0, 0));
    const int half = rect.height() / 2;
    EXPECT_EQ(shown.back(), list.viewport()->mapToGlobal(rect.topLeft() + QPoint(half, half)));
    EXPECT_EQ(shown.back(), f.List().KeyboardMenuPoint());
}

} // namespace
} // namespace vc::test::area_list_menu_test
