// The client area's splitters and list host: stored proportions and their
// repairs, the log pane's visibility keeping a dragged proportion, what the
// settings get back, the active area, session start and end, the splash.
#include "support/fatal_cases.h"
#include "support/ui/grab.h"
#include "support/ui/wait_until.h"
#include "ui/components/profile/profile.h"
#include "ui/components/session_ports/central_interface.h"
#include "ui/shell/filter_tree/filter_tree_fixture.h"
#include "ui/shell/frame_parts/host_splash_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

namespace vc::shell {
namespace {

const QString kSection = "Main Window Settings";

// An area pane that answers what the test sets and records what it is given.
class RecordingAreaPane : public AreaPane
{
public:
    struct State : FilterStateData
    {
        explicit State(int v) : value(v) {}
        int value;
    };

    bool IsLabelEditing() const override { return editing; }
    std::unique_ptr<FilterStateData> GetFilterStateData() const override
    {
        return std::make_unique<State>(value);
    }
    void SetFilterStateData(const FilterStateData& state) override
    {
        // The cast to a reference throws std::bad_cast for a state of another type, so a wrong
        // state cannot pass unnoticed.
        value = dynamic_cast<const State&>(state).value;
    }
    void ClearList() override { ++cleared; }

    bool editing = false;
    int value = 0;
    int cleared = 0;
};

// Keeps a plain pointer to each pane the factory makes, while the pane itself is handed to the
// caller. The pointers last as long as the panes do. The factory holds this object's address, so
// the object must stay in place while the factory may still be called.
struct RecordingPanes
{
    CHostListView::PaneFactory Factory()
    {
        return [this](AreaType area) {
            auto pane = std::make_unique<RecordingAreaPane>();
            // Area numbers run from 1 to 4, so the panes start with 10, 20, 30 and 40, and a state
            // read from the wrong pane shows.
            pane->value = static_cast<int>(area) * 10;
            panes[static_cast<int>(area) - 1] = pane.get();
            return pane;
        };
    }
    // Valid once the factory has made the pane for that area; until then the pointer is null.
    RecordingAreaPane& operator[](AreaType area) { return *panes[static_cast<int>(area) - 1]; }
    RecordingAreaPane* panes[4] = {};
};

// A host view as the main window makes it, with a way to drag the row bar.
class DraggableHostView : public CHostView
{
public:
    using CHostView::CHostView;
    // moveSplitter is protected in QSplitter, hence the subclass. Handle 1 is the bar between the
    // first and second row, and the position counts from the top.
    void DragRowBar(int position) { moveSplitter(position, 1); }
};

struct HostViewFixture
{
    HostViewFixture()
    {
        auto* list = new CHostListView(panes.Factory());
        view = std::make_unique<DraggableHostView>();
        view->InitializeViews(new CHostTreeView(tree_host, probe, &main_window), list);
        // The bar's own height is added so that the two rows share 600 pixels: a drag to 300 gives
        // half, one to 450 three quarters.
        view->resize(1000, 600 + view->handleWidth());
        view->show();
    }
    // A separate step, because some tests resize or call the view before it, and one lets the view
    // go without it.
    void Initialize() { view->Initialize(&central); }
    // The log pane's share of the rows.
    double LogShare() const
    {
        const QList<int> rows = view->sizes();
        return static_cast<double>(rows.value(1)) / (rows.value(0) + rows.value(1));
    }
    double TreeShare() const
    {
        const QList<int> columns = view->ColumnSplitter()->sizes();
        return static_cast<double>(columns.value(0)) / (columns.value(0) + columns.value(1));
    }

    test::RecordingFilterTreeHost tree_host;
    test::FixedClientWindowProbe probe;
    test::RecordingMainWindow main_window;
    StandInCentralInterface central;
    RecordingPanes panes;
    // Declared last so that it is destroyed first: settings are written back when the view goes,
    // and the objects handed to it still exist then.
    std::unique_ptr<DraggableHostView> view;
};

TEST(HostView, StoredRatiosAreReadWithTheirRepairs)
{
    // The stored row number is the share of the upper row, and the log pane gets the rest: 0.75
    // leaves it 0.25. A row value outside 0 to 1, such as 1.5 or -0.1, leaves the log pane 0.9,
    // while a column value outside that range falls back to 0.2.
    const struct
    {
        std::optional<QString> column;
        std::optional<QString> row;
        double tree_share;
        double log_share;
    } cases[] = {
        {std::nullopt, std::nullopt, 0.2, 0.2},         {QString("0.3500"), QString("0.5"), 0.35, 0.5},
        {QString("1.5"), QString("1.5"), 0.2, 0.9},     {QString("-0.1"), QString("-0.1"), 0.2, 0.9},
        {QString("0.25"), QString("0.75"), 0.25, 0.25},
    };
    // Stored values outlast a case, so the one with nothing stored has to come first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.value_or("missing").toStdString());
        if (c.column)
            Profile().WriteProfileString(kSection, "Column Splitter Ratio", *c.column);
        if (c.row)
            Profile().WriteProfileString(kSection, "Row Splitter Ratio", *c.row);
        HostViewFixture f;
        f.Initialize();
        EXPECT_NEAR(f.LogShare(), c.log_share, 0.01);
        if (c.column)
            EXPECT_NEAR(f.TreeShare(), c.tree_share, 0.01);
        else
            EXPECT_GE(f.TreeShare(), c.tree_share - 0.01) << "the labels may ask for more";
        EXPECT_TRUE(f.view->LogView()->isVisible());
    }
}

TEST(HostView, WithNoStoredProportionANarrowViewStillShowsTheFiltersLabelsWhole)
{
    const struct
    {
        const char* name;
        int width;
        std::optional<QString> column;
        bool labels_whole;
    } cases[] = {
        {"narrow, nothing stored", 700, std::nullopt, true},
        {"wide, nothing stored", 2000, std::nullopt, true},
        {"narrow, the user's proportion", 700, QString("0.1"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture of the case before wrote its column ratio back when it went, so the key is
        // overwritten in each round, also when no proportion is wanted.
        Profile().WriteProfileString(kSection, "Column Splitter Ratio", c.column.value_or(QString()));
        HostViewFixture f;
        f.view->resize(c.width, 600);
        // The columns follow the view's new width once the window has taken it.
        ASSERT_TRUE(test::WaitUntil([&] { return f.view->ColumnSplitter()->width() >= c.width - 4; }));
        f.Initialize();
        const int tree = f.view->ColumnSplitter()->sizes().value(0);
        const int labels = f.view->TreeView()->FilterLabelsWidth();
        // The splitter may round its share by a pixel.
        EXPECT_EQ(tree + 1 >= labels, c.labels_whole) << tree << " " << labels;
        // Without a stored proportion the tree takes at least a fifth and at most half of the
        // width. The user's 0.1 is kept even where it cuts the labels.
        EXPECT_GE(f.TreeShare(), c.column ? 0.09 : 0.2 - 0.01) << "never under the proportion";
        EXPECT_LE(f.TreeShare(), c.column ? 0.11 : 0.5 + 0.01);
    }
}

TEST(HostView, HidingAndShowingTheLogPaneKeepsTheDraggedProportionAndSoDoesResizing)
{
    HostViewFixture f;
    EXPECT_FALSE(f.view->ShowStatusWindow(false)) << "nothing before the views are initialised";
    f.Initialize();
    f.view->DragRowBar(300);
    EXPECT_NEAR(f.view->RowRatio(), 0.5, 0.01);

    // QSplitter gives a hidden pane the size 0, so the share to restore cannot be read from the
    // sizes after hiding; the view has to remember it.
    ASSERT_TRUE(f.view->ShowStatusWindow(false));
    EXPECT_FALSE(f.view->LogView()->isVisible());
    EXPECT_FALSE(f.view->IsStatusWindowVisible());
    ASSERT_TRUE(f.view->ShowStatusWindow(true));
    EXPECT_NEAR(f.LogShare(), 0.5, 0.01);

    f.view->resize(1000, 900);
    QCoreApplication::processEvents();
    EXPECT_NEAR(f.LogShare(), 0.5, 0.01);
}

TEST(HostView, TheVisibilityComesFromTheSettingsThroughTheMainWindow)
{
    Profile().WriteProfileInt(kSection, "Status Window Visible", 0);
    HostViewFixture f;
    std::vector<bool> asked;
    // Initialize passes the stored visibility to the callback, and the callback changes the pane.
    // The record must hold a single false, so asking twice would fail as well.
    f.view->Initialize(&f.central, [&](bool show) {
        asked.push_back(show);
        f.view->ShowStatusWindow(show);
    });
    EXPECT_EQ(asked, std::vector<bool>{false});
    EXPECT_FALSE(f.view->LogView()->isVisible());
}

TEST(HostView, ProportionsAndVisibilityAreWrittenBackWhenTheViewGoes)
{
    {
        // The end of this block destroys the fixture, which makes the view write the settings that
        // are read below.
        HostViewFixture f;
        f.Initialize();
        f.view->DragRowBar(450);
        // The two sizes add up to 1000 pixels less the bar, so the tree gets 300 of slightly under
        // 1000, within 0.01 of 0.3.
        f.view->ColumnSplitter()->setSizes({300, 700 - f.view->ColumnSplitter()->handleWidth()});
    }
    Profile profile;
    const double row = profile.GetProfileString(kSection, "Row Splitter Ratio").toDouble();
    EXPECT_NEAR(row, 0.75, 0.01);
    EXPECT_EQ(profile.GetProfileString(kSection, "Row Splitter Ratio").section('.', 1).size(), 4);
    EXPECT_NEAR(profile.GetProfileString(kSection, "Column Splitter Ratio").toDouble(), 0.3, 0.01);
    // The default of -1 tells a missing entry from a stored 0.
    EXPECT_EQ(profile.GetProfileInt(kSection, "Status Window Visible", -1), 1);

    {
        HostViewFixture f;
        f.Initialize();
        f.view->ShowStatusWindow(false);
    }
    EXPECT_EQ(profile.GetProfileInt(kSection, "Status Window Visible", -1), 0);
    EXPECT_NEAR(profile.GetProfileString(kSection, "Row Splitter Ratio").toDouble(), 0.75, 0.01)
        << "a hidden log pane leaves the row ratio as it was";

    // This is not a number, so a ratio written by the view would visibly replace it. A view that
    // was never initialised must not store one.
    Profile().WriteProfileString(kSection, "Row Splitter Ratio", "untouched");
    {
        HostViewFixture f;
    }
    EXPECT_EQ(profile.GetProfileString(kSection, "Row Splitter Ratio"), "untouched") << "never initialised";
}

TEST(HostView, SessionStartRefillsTheTreeAndEndEmptiesTreeListsAndLog)
{
    HostViewFixture f;
    f.Initialize();
    f.view->OnSessionStart();
    CHostTreeView& tree = *f.view->TreeView();
    EXPECT_NE(tree.FilterItem(101), nullptr);
    // The counters add up over the test: the start clears the users and backup lists once and
    // leaves the documents alone, and the end brings the two to 2.
    EXPECT_EQ(f.panes[AreaType::Users].cleared, 1);
    EXPECT_EQ(f.panes[AreaType::Backup].cleared, 1);
    EXPECT_EQ(f.panes[AreaType::Documents].cleared, 0);

    f.view->PostLogLine(QString("a line"), std::nullopt);
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(f.view->LogView()->LineCount(), 1);

    f.view->OnSessionEnd();
    EXPECT_EQ(f.view->LogView()->LineCount(), 0);
    EXPECT_EQ(tree.FilterItem(101), nullptr);
    EXPECT_EQ(f.panes[AreaType::Users].cleared, 2);
    EXPECT_EQ(f.panes[AreaType::Backup].cleared, 2);
}

TEST(HostListView, TheActiveAreaAloneIsShownAndAnswers)
{
    const struct
    {
        AreaType area;
        bool asks_label_editing;
    } cases[] = {{AreaType::Documents, true},
                 {AreaType::Messages, true},
                 {AreaType::Backup, false},
                 {AreaType::Users, false}};
    RecordingPanes panes;
    CHostListView list(panes.Factory());
    list.resize(400, 300);
    list.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.area));
        list.SetActiveType(static_cast<std::int32_t>(c.area));
        EXPECT_EQ(list.GetActiveType(), static_cast<std::int32_t>(c.area));
        for (AreaType other : {AreaType::Documents, AreaType::Messages, AreaType::Backup, AreaType::Users})
            EXPECT_EQ(panes[other].isVisible(), other == c.area);
        EXPECT_EQ(panes[c.area].geometry(), list.rect());

        panes[c.area].editing = true;
        // The documents and messages panes are asked whether a label is being edited; for the
        // other two the list answers false even while the pane itself says true.
        EXPECT_EQ(list.IsLabelEditing(), c.asks_label_editing);
        panes[c.area].editing = false;

        const auto state = list.GetFilterStateData();
        // The pane still has its starting number, since the 77 given in earlier rounds went to the
        // pane that was active then.
        EXPECT_EQ(dynamic_cast<const RecordingAreaPane::State&>(*state).value, static_cast<int>(c.area) * 10);
        list.SetFilterStateData(RecordingAreaPane::State(77));
        EXPECT_EQ(panes[c.area].value, 77);
    }
}

TEST(HostListViewDeathTest, AnAreaTypeOutsideOneToFourIsFatal)
{
    // In this style the child runs the test program anew up to the fatal statement, which avoids
    // going on in a fork of a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static const test::FatalCase cases[] = {
        {"type 5", [] { CHostListView().SetActiveType(5); }, "CHostListView::SetActiveType"},
        {"type 0", [] { CHostListView().SetActiveType(0); }, "CHostListView::SetActiveType"},
        {"label editing before a type", [] { (void)CHostListView().IsLabelEditing(); },
         "CHostListView::IsLabelEditing"},
        {"state before a type", [] { (void)CHostListView().GetFilterStateData(); },
         "CHostListView::GetFilterStateData"},
        {"state given before a type", [] { CHostListView().SetFilterStateData(FilterStateData()); },
         "CHostListView::SetFilterStateData"},
        {"no central interface", [] { HostViewFixture().view->Initialize(nullptr); },
         "CHostView::Initialize"},
        {"no panes", [] { CHostView().InitializeViews(nullptr, nullptr); }, "CHostView::InitializeViews"},
    };
    test::expect_fatal_cases(cases);
}

TEST(HostSplashView, ThePictureSitsInTheBottomRightCornerOnBlack)
{
    CHostSplashView splash;
    const QSize picture = splash.Picture().size();
    const struct
    {
        QSize area;
        // The second area is half the picture in both directions, where the corner rule would give
        // a negative origin. The picture then starts at 0, 0, and its right and lower parts fall
        // outside.
        QPoint top_left;
    } cases[] = {
        {QSize(800, 600), QPoint(800 - picture.width(), 600 - picture.height())},
        {QSize(picture.width() / 2, picture.height() / 2), QPoint(0, 0)},
    };
    for (const auto& c : cases) {
        splash.resize(c.area);
        EXPECT_EQ(splash.PictureRect().topLeft(), c.top_left);
    }
    splash.resize(800, 600);
    const QImage image = test::GrabImage(&splash);
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(Qt::black));
    // With a picture of 200 by 100, for example, fewer than 470000 of the 480000 pixels may be
    // black, so more than half of the picture must show some other colour.
    EXPECT_LT(test::CountPixels(image, Qt::black), 800 * 600 - picture.width() * picture.height() / 2)
        << "the picture is drawn";
}

} // namespace
} // namespace vc::shell
