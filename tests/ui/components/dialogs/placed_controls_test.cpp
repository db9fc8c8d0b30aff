// Dialogs whose controls are placed at coordinates grow to what their texts
// need: across in proportion, down by what a wrapped text lacks below it;
// anchored designs grow with them and stay the smallest size, also when a
// stored placement reopens them; nothing shrinks; a sheet's pages push
// their own controls only; wrapped texts too tall for the screen widen the
// window; content beyond the screen scrolls.
#include "support/ui/modal_script.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/dialog.h"
#include "ui/components/dialogs/property_page.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/dialogs/text_room.h"
#include "ui/components/resize/resize_dialog.h"
#include "ui/components/resize/window_placement.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace vc::test::placed_controls_test {
namespace {

// Builds dialogs and sheets from controls at fixed coordinates, shows them modally and measures
// them while they are open. Most tests go through RunShown, which runs the checks inside the modal
// loop and then closes the window. The sizes needed depend on the font and the screen, so
// expectations are computed from RoomForText, heightForWidth or the screen's area, and fixed
// numbers stand only for the designed places.
const QString kLongBox = QStringLiteral("Allow Email Notification command");
const QString kLongText = QStringLiteral(
    "You should only sign a key that you have verified by reading the key fingerprint to the key's owner "
    "over the phone, or in person, to ensure a match.");

// Returns the control it was given, so that creating, placing and storing it fit in one statement.
// An id of 0 means that no id is set.
template <typename Control> Control* Placed(Control* control, const QRect& place, int id = 0)
{
    control->setGeometry(place);
    if (id != 0)
        SetControlId(control, id);
    return control;
}

// Runs the dialog modally; the look runs once it shows, then it ends.
void RunShown(Dialog& dialog, const std::function<void(QWidget&)>& look)
{
    ModalScript script;
    // The step is registered before DoModal, which does not return until the dialog ends. Ending
    // it inside the step is what lets the test go on.
    script.Expect().Run([&](QWidget* window) {
        look(*window);
        dialog.EndDialog(kIdCancel);
    });
    dialog.DoModal();
    // Without this check a look that never ran would pass, since its expectations would simply be
    // skipped.
    EXPECT_TRUE(script.finished());
}

// Geometry is relative to the parent, so the answer means something only for two controls with the
// same parent. Rectangles that merely touch do not overlap.
bool Overlap(const QWidget* a, const QWidget* b)
{
    return a->geometry().intersects(b->geometry());
}

TEST(PlacedControls, AShortTextWidensEveryColumnInProportionAndLeavesTheHeightsAlone)
{
    Dialog dialog;
    dialog.resize(300, 80);
    // Tall enough for their line of text in any font, so that only the width
    // lacks.
    auto* box = new QCheckBox(kLongBox, &dialog);
    Placed(box, QRect(10, 10, 120, std::max(20, RoomForText(*box, 120)->height())));
    auto* field = new QLineEdit(&dialog);
    Placed(field, QRect(140, 10, 150, std::max(24, RoomForText(*field, 150)->height())));
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    Placed(ok, QRect(215, 46, 75, std::max(24, RoomForText(*ok, 75)->height())));
    RunShown(dialog, [&](QWidget&) {
        EXPECT_GT(dialog.width(), 300);
        // The room is asked for at the width the box finally got, not at its designed 120.
        EXPECT_GE(box->width(), RoomForText(*box, box->width())->width());
        EXPECT_FALSE(Overlap(box, field));
        // In the design the field's last pixel is 140 + 150 - 1 = 289 in a window 300 wide. The
        // margin grows in proportion with the window, so at least the designed 10 must remain.
        EXPECT_LE(field->geometry().right(), dialog.width() - 10);
        // The button keeps its place in the corner, in proportion.
        EXPECT_LT(ok->geometry().right(), dialog.width());
        EXPECT_GT(ok->x(), field->x());
        EXPECT_EQ(ok->y(), 46);
        EXPECT_EQ(dialog.height(), 80);
    });
}

TEST(PlacedControls, AWrappedTextThatNeedsMoreLinesPushesDownWhatLiesBelowItOnly)
{
    Dialog dialog;
    dialog.resize(320, 90);
    // At 220 wide the text wraps to several lines, far more than a height of 20 holds.
    auto* text = Placed(new QLabel(kLongText, &dialog), QRect(10, 10, 220, 20));
    text->setWordWrap(true);
    auto* beside = Placed(new QPushButton(QStringLiteral("Help"), &dialog), QRect(240, 10, 70, 24));
    auto* below = Placed(new QPushButton(QStringLiteral("OK"), &dialog), QRect(10, 56, 75, 24));
    RunShown(dialog, [&](QWidget&) {
        // If the text ends up 68 high, it has grown by 48: OK moves from 56 to 104 and the window
        // from 90 to 138. Help starts at 240, right of the text's 10 to 229, and so stays at 10.
        const int grown = text->height() - 20;
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        EXPECT_GT(grown, 0);
        EXPECT_EQ(beside->y(), 10);
        EXPECT_EQ(below->y(), 56 + grown);
        EXPECT_EQ(dialog.height(), 90 + grown);
        EXPECT_EQ(dialog.width(), 320);
    });
}

// The pages of a sheet share one area: a wrapped text that needs more lines
// pushes down what lies below it on its own page only.
TEST(PlacedControls, AWrappedTextPushesDownOnlyWhatLiesOnItsOwnPage)
{
    PropertySheet sheet(QStringLiteral("Sheet"));
    struct Page
    {
        int text_top;
        QLabel* text = nullptr;
        QPushButton* below = nullptr;
    };
    // The texts end at 30 and 80 in the design, both above their button at 150. Growth on one page
    // must not be added to the button of the other.
    Page pages[] = {{10}, {60}};
    // Taken by reference, because the control pointers stored here are read again when the sheet
    // shows.
    for (Page& page : pages) {
        auto* widget = new PropertyPage(QStringLiteral("Page"));
        widget->resize(320, 200);
        widget->KeepDesignedSize();
        page.text = Placed(new QLabel(kLongText, widget), QRect(10, page.text_top, 220, 20));
        page.text->setWordWrap(true);
        page.below = Placed(new QPushButton(QStringLiteral("Below"), widget), QRect(10, 150, 75, 24));
        sheet.AddPage(widget);
    }
    RunShown(sheet, [&](QWidget&) {
        for (const Page& page : pages) {
            EXPECT_GE(page.text->height(), page.text->heightForWidth(page.text->width())) << page.text_top;
            // Only the growth beyond the designed 20 is added: a text 68 high puts the button at
            // 150 + 68 - 20 = 198.
            EXPECT_EQ(page.below->y(), 150 + page.text->height() - 20) << page.text_top;
        }
    });
}

// A wrapped text that would take the window beyond its screen's height
// takes fewer lines in a wider window: the window widens, in proportion,
// until the text fits the screen.
TEST(PlacedControls, AWrappedTextTooTallForTheScreenWidensTheWindowUntilItFits)
{
    Dialog dialog;
    dialog.resize(320, 90);
    // The added space lets lines break between the copies.
    auto* text = Placed(new QLabel(QString(kLongText + QLatin1Char(' ')).repeated(20), &dialog),
                        QRect(10, 10, 220, 20));
    text->setWordWrap(true);
    auto* beside = Placed(new QPushButton(QStringLiteral("Help"), &dialog), QRect(240, 10, 70, 24));
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    RunShown(dialog, [&](QWidget& window) {
        // Widening alone has to make the text fit, so no scroll area may appear.
        EXPECT_EQ(window.findChild<QScrollArea*>(), nullptr);
        EXPECT_GT(dialog.width(), 320);
        EXPECT_LE(window.frameGeometry().width(), screen.width());
        EXPECT_LE(window.frameGeometry().height(), screen.height());
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        // The neighbour must move right as the text widens, or the two would collide.
        EXPECT_FALSE(Overlap(text, beside));
    });
}

TEST(PlacedControls, ARoomyDesignKeepsItsSize)
{
    Dialog dialog;
    dialog.resize(400, 120);
    auto* box = Placed(new QCheckBox(QStringLiteral("Show"), &dialog), QRect(10, 10, 300, 24));
    auto* text = Placed(new QLabel(QStringLiteral("Ready."), &dialog), QRect(10, 40, 300, 40));
    text->setWordWrap(true);
    // Both texts already fit, so nothing moves. The label also keeps its 40 although its short
    // text needs less.
    RunShown(dialog, [&](QWidget&) {
        EXPECT_EQ(dialog.size(), QSize(400, 120));
        EXPECT_EQ(box->geometry(), QRect(10, 10, 300, 24));
        EXPECT_EQ(text->geometry(), QRect(10, 40, 300, 40));
    });
}

TEST(PlacedControls, ASheetGrowsToWhatItsPagesLayoutsNeed)
{
    PropertySheet sheet(QStringLiteral("Sheet"));
    auto* page = new PropertyPage(QStringLiteral("Page"));
    page->resize(120, 40);
    // Created without a parent: adding it to the page's layout makes it the page's child. This
    // page is sized by a layout, not by coordinates.
    auto* button = new QPushButton(QStringLiteral("A button whose text is wider than its page"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(button);
    layout->addWidget(new QLabel(QStringLiteral("One line")));
    layout->addWidget(new QLabel(QStringLiteral("And another")));
    sheet.AddPage(page);
    RunShown(sheet, [&](QWidget&) {
        EXPECT_GE(button->width(), button->minimumSizeHint().width());
        EXPECT_GE(page->height(), layout->totalMinimumSize().height());
    });
}

// A resizable dialog: a box stretching with the width, OK in the corner.
class AnchoredDialog : public CResizeDialog
{
public:
    AnchoredDialog() : CResizeDialog(nullptr, kNoSizeGrip)
    {
        resize(260, 80);
        box = Placed(new QCheckBox(kLongBox, this), QRect(10, 10, 150, 20), 1001);
        // The ids given here are how OnInitDialog names the two controls when it anchors them.
        ok = Placed(new QPushButton(QStringLiteral("OK"), this), QRect(175, 46, 75, 24), kIdOk);
    }

    // Both controls are children of the dialog, which deletes them, so the pointers are valid only
    // while it lives.
    QCheckBox* box;
    QPushButton* ok;

protected:
    void OnInitDialog() override
    {
        CResizeDialog::OnInitDialog();
        // With these anchors the box keeps its left edge and its right edge follows the window, so
        // it stretches. The button's edges all follow, so it moves and keeps its size. They are
        // set before the stored placement is loaded, so a restored size finds the controls already
        // anchored.
        AddControl(1001, {0, 0, 1, 0});
        AddControl(kIdOk, {1, 1, 1, 1});
        LoadPlacement(nullptr, QString::fromLatin1(kDialogSettingsSection),
                      QStringLiteral("Anchored Dialog"));
    }
    void OnCancel() override
    {
        // Stored under the same section and name that OnInitDialog loads, so the next dialog of
        // this class finds it.
        SavePlacement(QString::fromLatin1(kDialogSettingsSection), QStringLiteral("Anchored Dialog"));
        CResizeDialog::OnCancel();
    }
};

TEST(PlacedControls, AnAnchoredDesignGrowsWithItsTextsAndKeepsFollowingTheWindow)
{
    AnchoredDialog dialog;
    QSize grown;
    ModalScript script;
    script.Expect().Run([&](QWidget*) {
        grown = dialog.size();
        EXPECT_GE(dialog.box->width(), RoomForText(*dialog.box, 0)->width());
        // The grown size replaces the designed one as the smallest size, so the window cannot be
        // made narrower than its texts need.
        EXPECT_EQ(dialog.minimumSize(), grown);
        EXPECT_EQ(*dialog.DesignSize(), grown);
        // Widened by 40: the stretching box and the corner's button follow.
        const int box_width = dialog.box->width();
        const QPoint ok = dialog.ok->pos();
        // Only the width changes, so the box gains exactly 40 and the button moves 40 to the right
        // and not down.
        dialog.resize(grown.width() + 40, grown.height());
        EXPECT_EQ(dialog.box->width(), box_width + 40);
        EXPECT_EQ(dialog.ok->pos(), ok + QPoint(40, 0));
        dialog.EndDialog(kIdCancel);
    });
    dialog.DoModal();
    EXPECT_TRUE(script.finished());
    // The size was copied while the dialog was open. It must exceed the designed width of 260, or
    // the test would not have covered any growth.
    EXPECT_GT(grown.width(), 260);
}

TEST(PlacedControls, ADialogReopenedAtItsStoredPlacementDoesNotGrowAgain)
{
    std::vector<QSize> sizes;
    // Each round uses a new dialog, so only the stored placement links them. If a design of 260
    // had grown to 325 and that factor of 1.25 were applied again, the second opening would be 406
    // wide.
    for (int opening = 0; opening < 3; ++opening) {
        AnchoredDialog dialog;
        ModalScript script;
        script.Expect().Run([&](QWidget*) {
            sizes.push_back(dialog.size());
            EXPECT_GE(dialog.box->width(), RoomForText(*dialog.box, 0)->width());
            dialog.reject();
        });
        dialog.DoModal();
    }
    // Stops here if an opening was missed, since the lines below index all three sizes.
    ASSERT_EQ(sizes.size(), 3U);
    EXPECT_EQ(sizes[1], sizes[0]);
    EXPECT_EQ(sizes[2], sizes[0]);
}

TEST(PlacedControls, ContentBeyondTheScreenScrollsInsideItsAvailableArea)
{
    Dialog dialog;
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    // The button lies wholly beyond the screen but inside the dialog: it ends 375 past the
    // screen's width, where the dialog has 400, and 274 past its height, where the dialog has 300.
    dialog.resize(screen.width() + 400, screen.height() + 300);
    auto* far = Placed(new QPushButton(QStringLiteral("Far"), &dialog),
                       QRect(screen.width() + 300, screen.height() + 250, 75, 24), 1002);
    RunShown(dialog, [&](QWidget& window) {
        EXPECT_LE(window.frameGeometry().width(), screen.width());
        EXPECT_LE(window.frameGeometry().height(), screen.height());
        auto* area = window.findChild<QScrollArea*>();
        // A failed assertion leaves only this lambda, so RunShown still ends the dialog.
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(area->widget()->isAncestorOf(far));
        // The button now sits inside the scroll area, yet looking up its id from the window must
        // still find it, at its designed coordinates.
        EXPECT_EQ(FindControl(&window, 1002), far);
        EXPECT_EQ(far->pos(), QPoint(screen.width() + 300, screen.height() + 250));
        // This asks whether the button is hidden, not whether it is scrolled into view, so it
        // holds while the button is out of sight.
        EXPECT_TRUE(far->isVisibleTo(&window));
    });
}

} // namespace
} // namespace vc::test::placed_controls_test
