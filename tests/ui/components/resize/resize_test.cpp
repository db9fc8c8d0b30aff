// Anchored controls: factors add up, fractional moves accumulate and are
// truncated when applied, the designed size is the minimum, and the size grip
// and the sheet's own controls follow the corner.
#include "support/ui/modal_script.h"
#include "support/ui/wait_until.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/resize/resize_dialog.h"
#include "ui/components/resize/resize_property_page.h"
#include "ui/components/resize/resize_property_sheet.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSizeGrip>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

using vc::test::ModalScript;

constexpr int kEditId = 1001;

// A 300 x 200 dialog with one edit field at (10, 10), 50 x 20.
class SmallDialog : public CResizeDialog
{
public:
    // InitResize is left to the tests. The size must be set before that call, because it is the
    // 300 x 200 found then that serves as the designed size.
    explicit SmallDialog(std::uint32_t options = 0)
        : CResizeDialog(nullptr, options), edit(new QLineEdit(this))
    {
        setWindowTitle("Small");
        resize(300, 200);
        edit->setGeometry(10, 10, 50, 20);
        SetControlId(edit, kEditId);
    }
    // Qt holds back the resize event of a widget that is not shown, so the controls are arranged
    // by a direct call.
    void ResizeAndArrange(int width, int height)
    {
        resize(width, height);
        ArrangeControls();
    }
    QLineEdit* edit;
};

// The factors stand for left, top, right and bottom. The second call adds to the first, {1, 0, 1,
// 0} + {0, 0, 0, 1} = {1, 0, 1, 1}, instead of replacing it. Anchoring goes by id and reading back
// by pointer, so both must lead to the same control.
TEST(CResize, AnchoringTwiceAddsTheFactors)
{
    SmallDialog dialog;
    dialog.AddControl(kEditId, {1, 0, 1, 0});
    dialog.AddControl(kEditId, {0, 0, 0, 1});
    EXPECT_EQ(dialog.FactorsOf(dialog.edit), (CResize::Factors{1, 0, 1, 1}));
}

TEST(CResize, FractionalMovesAccumulateAndAreTruncatedWhenApplied)
{
    SmallDialog dialog;
    dialog.InitResize();
    // Equal left and right factors move the field without changing its width.
    dialog.AddControl(dialog.edit, {0.5f, 0, 0.5f, 0});

    // Half of the 3 added pixels moves left from 10 to 11.5, which is applied as 11. The next 3
    // pixels must start from 11.5 and give 13; starting from the applied 11 would give 12.5 and
    // leave the field at 12.
    dialog.ResizeAndArrange(303, 200);
    EXPECT_EQ(dialog.RectOf(dialog.edit)->left, 11.5f);
    EXPECT_EQ(dialog.edit->geometry(), QRect(11, 10, 50, 20));

    dialog.ResizeAndArrange(306, 200);
    EXPECT_EQ(dialog.RectOf(dialog.edit)->left, 13.0f);
    EXPECT_EQ(dialog.edit->geometry(), QRect(13, 10, 50, 20));
}

TEST(CResize, EdgesFollowTheirShareOfTheChange)
{
    SmallDialog dialog;
    dialog.InitResize();
    // With left and top at 0 the field stays put and grows: 50 + 40 = 90 wide and 20 + 30 = 50
    // high. Going back to 300 x 200 must restore it without drift.
    dialog.AddControl(dialog.edit, {0, 0, 1, 1});
    dialog.ResizeAndArrange(340, 230);
    EXPECT_EQ(dialog.edit->geometry(), QRect(10, 10, 90, 50));
    dialog.ResizeAndArrange(300, 200);
    EXPECT_EQ(dialog.edit->geometry(), QRect(10, 10, 50, 20));
}

TEST(CResize, SizeLimitsFromTheDesignedSize)
{
    struct Case
    {
        const char* what;
        std::uint32_t options;
        QSize asked;
        QSize expected;
    };
    const Case cases[] = {
        {"no smaller than designed", 0, {100, 50}, {300, 200}},
        {"larger is free", 0, {400, 350}, {400, 350}},
        {"no minimum", CResize::kNoMinimumSize, {100, 50}, {100, 50}},
        {"fixed width", CResize::kFixedWidth, {400, 350}, {300, 350}},
        {"fixed height", CResize::kFixedHeight, {400, 350}, {400, 200}},
        {"fixed both", CResize::kFixedWidth | CResize::kFixedHeight, {400, 350}, {300, 200}},
    };
    for (const Case& c : cases) {
        SmallDialog dialog(c.options);
        dialog.InitResize();
        // A plain resize() is enough here, since the limits have to hold in the widget itself and
        // not in ArrangeControls.
        dialog.resize(c.asked);
        EXPECT_EQ(dialog.size(), c.expected) << c.what;
    }
}

TEST(CResize, SizeGripSitsInTheCornerAndFollowsIt)
{
    SmallDialog dialog;
    dialog.InitResize();
    QSizeGrip* grip = dialog.SizeGrip();
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(FindControl(&dialog, kIdSizeGrip), grip);
    // QRect::bottomRight() is the last pixel inside, hence 299, 199 in a 300 x 200 dialog.
    EXPECT_EQ(grip->geometry().bottomRight(), QPoint(299, 199));
    dialog.ResizeAndArrange(330, 250);
    EXPECT_EQ(grip->geometry().bottomRight(), QPoint(329, 249));

    SmallDialog without(CResize::kNoSizeGrip);
    without.InitResize();
    EXPECT_EQ(without.SizeGrip(), nullptr);
}

// A page whose edit field spans its width.
class StretchPage : public CResizePropertyPage
{
public:
    StretchPage() : CResizePropertyPage("General"), edit(new QLineEdit(this))
    {
        resize(240, 150);
        edit->setGeometry(10, 10, 220, 20);
    }
    QLineEdit* edit;

protected:
    // The base class sets the page up before the field is anchored. Only the right edge gets a
    // factor, so the field widens by as much as the page does.
    void OnInitDialog() override
    {
        CResizePropertyPage::OnInitDialog();
        AddControl(edit, {0, 0, 1, 0});
    }
};

TEST(CResizePropertySheet, ButtonsKeepToTheCornerWhileTabsAndPagesGrow)
{
    CResizePropertySheet sheet("Sheet");
    auto* page = new StretchPage;
    sheet.AddPage(page);
    // The steps are queued before DoModal, which does not return until the sheet closes, and they
    // run while it is open.
    ModalScript script;
    script.Expect("Sheet").Run([&](QWidget*) {
        EXPECT_TRUE(sheet.windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_TRUE(sheet.windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(page->SizeGrip(), nullptr);
        QWidget* ok = FindControl(&sheet, kIdOk);
        QWidget* tabs = FindControl(&sheet, kIdTabControl);
        const QRect ok_before = ok->geometry();
        const QRect tabs_before = tabs->geometry();
        const int edit_width_before = page->edit->width();

        sheet.resize(sheet.width() + 40, sheet.height() + 30);
        // The controls may be arranged some time after resize() returns, so the test waits for the
        // button to move. A failed ASSERT leaves this lambda only, and the sheet is still closed
        // by the Cancel step.
        ASSERT_TRUE(vc::test::WaitUntil([&] { return ok->geometry() != ok_before; }));

        EXPECT_EQ(ok->geometry(), ok_before.translated(40, 30));
        EXPECT_EQ(tabs->geometry(), tabs_before.adjusted(0, 0, 40, 30));
        // The page is resized through the tab control and can lag behind the sheet's own controls,
        // so it gets its own wait.
        EXPECT_TRUE(vc::test::WaitUntil([&] { return page->edit->width() == edit_width_before + 40; }))
            << page->edit->width() << " after " << edit_width_before;
        // Measured from the opening size this asks for 60 less in width and 70 less in height, so
        // the minimum has to stop it.
        sheet.resize(sheet.width() - 100, sheet.height() - 100);
        EXPECT_EQ(sheet.size(), sheet.minimumSize());
    });
    script.Press("Cancel");
    EXPECT_EQ(sheet.DoModal(), kIdCancel);
}

} // namespace
