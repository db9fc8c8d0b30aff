// The Caps Lock box, the sensitive plain field and combo box items.
#include "ui/components/secure_input/caps_button.h"
#include "ui/components/secure_input/combo_box_ex.h"
#include "ui/components/secure_input/no_key_log_edit.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Sends made-up key events and clicks to the small input helpers and checks their state straight
// away, as sendEvent returns only after delivery. ReleaseKey aims at a neighbouring field, not at
// the Caps Lock box, so the box has to notice releases elsewhere in its window; the lock state
// travels in the native modifiers.
void ReleaseKey(QWidget* target, quint32 native_modifiers)
{
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 0, 0, native_modifiers, "a");
    QApplication::sendEvent(target, &release);
}

TEST(CcapsButton, FollowsTheLockBitOfKeyReleasesInItsWindow)
{
    QWidget dialog;
    auto* field = new QLineEdit(&dialog);
    auto* caps = new CcapsButton("Caps Lock", true, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(field);
    layout->addWidget(caps);
    QWidget other_window;
    auto* other_field = new QLineEdit(&other_window);

    ReleaseKey(field, CcapsButton::kX11LockMask);
    EXPECT_TRUE(caps->isChecked());
    ReleaseKey(field, 0x10); // another modifier bit only
    EXPECT_FALSE(caps->isChecked());
    ReleaseKey(other_field, CcapsButton::kX11LockMask);
    EXPECT_FALSE(caps->isChecked());

    // A click does not switch the lock, so the mark stays.
    dialog.show();
    QTest::mouseClick(caps, Qt::LeftButton);
    EXPECT_FALSE(caps->isChecked());

    // A window opened later shows the last state the program saw.
    ReleaseKey(field, CcapsButton::kX11LockMask);
    // No key has reached this window, so its mark can only come from a state shared between boxes.
    QWidget later;
    auto* later_caps = new CcapsButton("Caps Lock", true, &later);
    later.show();
    EXPECT_TRUE(later_caps->isChecked());
}

TEST(CcapsButton, StaysUncheckedAndDisabledWhereTheLockIsNotReported)
{
    QWidget dialog;
    auto* field = new QLineEdit(&dialog);
    // The second argument says that the lock is not reported here.
    auto* caps = new CcapsButton("Caps Lock", false, &dialog);
    ReleaseKey(field, CcapsButton::kX11LockMask);
    EXPECT_FALSE(caps->isChecked());
    EXPECT_FALSE(caps->isEnabled());
    // No value means unknown, which is different from a lock known to be off.
    EXPECT_FALSE(caps->LastKnownCapsLock().has_value());
}

TEST(CNoKeyLogEdit, MarksItsTextSensitiveAndStaysAnOrdinaryField)
{
    CNoKeyLogEdit edit;
    EXPECT_TRUE(edit.inputMethodHints().testFlag(Qt::ImhSensitiveData));
    // Sensitive, but not hidden: the text stays readable on the screen.
    EXPECT_FALSE(edit.inputMethodHints().testFlag(Qt::ImhHiddenText));
    EXPECT_EQ(edit.echoMode(), QLineEdit::Normal);
    QTest::keyClicks(&edit, "note");
    EXPECT_EQ(edit.text(), "note");
}

TEST(AppendComboBoxExItem, AppendsWithAnImageFromTheListWhenGiven)
{
    QPixmap red(8, 8);
    red.fill(Qt::red);
    // One image, so 0 is the only valid index.
    const QList<QIcon> images = {QIcon(red)};
    QComboBox combo;
    const struct
    {
        int image;
        const char* text;
        int index;
        bool has_icon;
    } cases[] = {
        {-1, "plain", 0, false}, {0, "with image", 1, true}, {5, "image outside the list", 2, false}};
    // Both -1 and 5 still append the item, just without an icon.
    for (const auto& c : cases) {
        EXPECT_EQ(AppendComboBoxExItem(&combo, images, c.image, c.text), c.index) << c.text;
        EXPECT_EQ(combo.itemText(c.index), c.text);
        EXPECT_EQ(!combo.itemIcon(c.index).isNull(), c.has_icon) << c.text;
    }
    // The combo already holds three items, so it is full and the next one is refused with -1.
    combo.setMaxCount(3);
    EXPECT_EQ(AppendComboBoxExItem(&combo, images, 0, "one too many"), -1);
    // A null combo is reported the same way.
    EXPECT_EQ(AppendComboBoxExItem(nullptr, images, 0, "no combo"), -1);
}

} // namespace
