// Dialogs and message boxes open centred over the window that owns them and
// at least as large as their layout needs, also when the widget given as
// their parent is not shown yet (a dialog that raises a warning while it
// prepares its own content).
#include "support/ui/modal_script.h"
#include "ui/components/dialogs/dialog.h"
#include "ui/components/dialogs/dialog_placement.h"
#include "ui/components/dialogs/room_on_screen.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/warnings/warning_dlg_no_options.h"
#include "ui/components/warnings/warning_kinds.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace vc::test::dialog_placement_test {
namespace {

const QString kShortText = QStringLiteral("The document was shared.");
const QString kLongText = QStringLiteral(
    "Sharing with a user whose key you have not signed lets whoever controls the office's directory read the "
    "document in that user's place. Sign the user's key after comparing its fingerprint with the user in "
    "person "
    "or by telephone, or remove the user from the share list before you go on.");

// A dialog of a wrapped text above an OK button, laid out by a layout.
class TextDialog : public Dialog
{
public:
    TextDialog(QWidget* parent, const QString& text) : Dialog(parent)
    {
        setWindowTitle(QStringLiteral("Text"));
        auto* column = new QVBoxLayout(this);
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        column->addWidget(label);
        column->addWidget(new QPushButton(QStringLiteral("OK"), this));
    }
};

// What a person sees of an open window: where it stands, and what of it is
// smaller than its layout needs (empty when nothing).
struct Seen
{
    bool opened = false;
    QRect frame;
    std::string cut_off;
};

void Look(QWidget* window, Seen& seen)
{
    seen.opened = true;
    seen.frame = window->frameGeometry();
    // Wrapped text may take any width the layout allows, and then its height.
    if (window->width() < window->minimumSizeHint().width())
        seen.cut_off += " window narrower than its layout;";
    const int needed_height =
        window->hasHeightForWidth() ? window->heightForWidth(window->width()) : window->sizeHint().height();
    if (window->height() < needed_height)
        seen.cut_off += " window shorter than its layout;";
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const int needed =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        if (label->height() < needed)
            seen.cut_off += " label \"" + label->text().left(20).toStdString() + "\" cut off;";
    }
}

struct Case
{
    const char* kind;
    // Opens the modal window; the owner is shown, the parent it gets may not be.
    std::function<void(QWidget& owner)> open;
};

TEST(DialogPlacement, OpensCentredOverItsOwnerAndWhole)
{
    PopupRegistry registry;
    ScopedPopupRegistry installed(registry);
    const Case cases[] = {
        {"dialog of the window", [](QWidget& owner) { TextDialog(&owner, kShortText).DoModal(); }},
        {"dialog of a control inside the window",
         [](QWidget& owner) {
             auto* button = new QPushButton(QStringLiteral("Share"), &owner);
             button->move(10, 10);
             button->show();
             TextDialog(button, kShortText).DoModal();
             delete button;
         }},
        {"dialog raised by a dialog not shown yet",
         [](QWidget& owner) {
             TextDialog preparing(&owner, kShortText);
             TextDialog(&preparing, kShortText).DoModal();
         }},
        {"dialog of a long text given a small size",
         [](QWidget& owner) {
             TextDialog dialog(&owner, kLongText);
             dialog.resize(260, 40);
             dialog.DoModal();
         }},
        {"warning raised by a dialog not shown yet",
         [](QWidget& owner) {
             TextDialog preparing(&owner, kShortText);
             bool show_again = true;
             CWarningDlgNoOptions(&show_again, kWarningRememberPassword, &preparing).DoModal();
         }},
        {"message box of a dialog not shown yet",
         [](QWidget& owner) {
             TextDialog preparing(&owner, kShortText);
             MessageBoxPrompter().Prompt(&preparing, kLongText, QStringLiteral("Question"),
                                         PromptIcon::Warning, PromptButtons::YesNo);
         }},
    };
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Owner"));
    owner.setGeometry(120, 90, 480, 360);
    owner.show();
    const QPoint centre = owner.frameGeometry().center();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Seen seen;
        ModalScript script;
        script.Expect().Run([&](QWidget* modal) {
            Look(modal, seen);
            qobject_cast<QDialog*>(modal)->reject();
        });
        c.open(owner);
        ASSERT_TRUE(seen.opened);
        EXPECT_LE(std::abs(seen.frame.center().x() - centre.x()), 1)
            << seen.frame.x() << "," << seen.frame.y();
        EXPECT_LE(std::abs(seen.frame.center().y() - centre.y()), 1)
            << seen.frame.x() << "," << seen.frame.y();
        EXPECT_EQ(seen.cut_off, "");
    }
}

TEST(DialogPlacement, StaysInsideTheScreenAndNeverOutgrowsIt)
{
    // An owner at the screen's right edge: the dialog is pushed inside rather
    // than centred half off the screen.
    QWidget owner;
    owner.show();
    const QRect area = owner.screen()->availableGeometry();
    owner.setGeometry(area.right() - 100, area.top() + 40, 200, 150);
    TextDialog dialog(&owner, kLongText);
    dialog.resize(area.width() * 2, 200);
    dialog.show();
    const QRect frame = dialog.frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height() << " in " << area.width() << "x" << area.height();
    dialog.hide();
}

TEST(DialogPlacement, APlacementMadeBeforeShowingIsKept)
{
    // A resizable dialog restores its stored placement before it shows.
    QWidget owner;
    owner.setGeometry(120, 90, 480, 360);
    owner.show();
    TextDialog dialog(&owner, kShortText);
    dialog.move(30, 20);
    dialog.show();
    EXPECT_EQ(dialog.frameGeometry().topLeft(), QPoint(30, 20));
    dialog.hide();
}

// A screen that reports no usable area (a monitor off or being reconnected)
// sets no limit: sizing to it would shrink every dialog to nothing.
TEST(RoomOnScreen, AScreenWithoutUsableAreaSetsNoLimit)
{
    const QSize frame(8, 30);
    const QSize unlimited(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    EXPECT_EQ(RoomWithin(QRect(0, 0, 1280, 800), frame), QSize(1272, 770));
    EXPECT_EQ(RoomWithin(QRect(), frame), unlimited);
    EXPECT_EQ(RoomWithin(QRect(0, 0, 0, 0), frame), unlimited);
}

} // namespace
} // namespace vc::test::dialog_placement_test
