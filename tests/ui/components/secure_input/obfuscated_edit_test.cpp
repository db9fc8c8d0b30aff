// The pass-phrase field driven through QTest as a user would.
#include "support/ui/beep_counter.h"
#include "support/ui/grab.h"
#include "support/ui/wait_until.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/secure_input/edit_notifications.h"
#include "ui/components/secure_input/obfuscated_edit.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace obfuscated_edit_test {
namespace {

constexpr int kFieldId = 0x1234;

// A copy of the message's values, because Qt deletes a posted event once it has been delivered.
struct Notification
{
    std::uint32_t number;
    std::uintptr_t first;
    std::intptr_t second;
};

// The dialog around the field, recording the change notifications it gets.
class RecordingParent : public QWidget
{
public:
    std::vector<Notification> changes;
    // Delivers what is still waiting for this widget before counting. The list is not cleared, so
    // tests compare the count before and after a step.
    int Count()
    {
        QCoreApplication::sendPostedEvents(this);
        return static_cast<int>(changes.size());
    }

protected:
    void customEvent(QEvent* event) override
    {
        // Custom events that are not window messages give null and are left out.
        if (WindowMessageEvent* message = AsWindowMessage(event))
            changes.push_back({message->number(), message->first(), message->second()});
    }
};

// Rebuilds the text byte by byte, so an accented letter in UTF-8 adds two chars and the result
// compares directly with a UTF-8 literal.
std::string Clear(const ObfuscatedString& text)
{
    std::string clear;
    for (std::int32_t i = 0; i < text.GetLength(); ++i)
        clear += text.GetAt(i);
    return clear;
}

class ObfuscatedEditTest : public ::testing::Test
{
protected:
    // The parent and the beep counter are declared before the field, so both exist when their
    // addresses are passed here.
    ObfuscatedEditTest() : edit(new CObfuscatedEdit(&parent, &beeps))
    {
        SetControlId(edit, kFieldId);
        parent.resize(300, 60);
        edit->setGeometry(10, 10, 200, 30);
        parent.show();
        // The field takes the focus so that typing goes to it from the start.
        edit->setFocus();
    }

    // ASCII through QTest's key clicks; other characters as key events that
    // carry only their text, as a keyboard layout or compose key delivers them.
    void Type(const QString& text)
    {
        // Goes through UTF-16 units, which is one per character for the texts used here.
        for (const QChar character : text) {
            if (character.unicode() < 0x80) {
                QTest::keyClick(edit, character.toLatin1());
            } else {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
                QApplication::sendEvent(edit, &press);
            }
        }
    }

    RecordingParent parent;
    vc::test::BeepCounter beeps;
    // Owned by the parent as its child widget, so the fixture does not delete it.
    CObfuscatedEdit* edit;
};

TEST_F(ObfuscatedEditTest, CaretKeysAndDeleteBeepAndChangeNothing)
{
    Type("ab");
    // Typing has already notified, so the refused keys are measured against this count.
    const int notified = parent.Count();
    const Qt::Key refused[] = {Qt::Key_Left, Qt::Key_Right,  Qt::Key_Up,       Qt::Key_Down,  Qt::Key_Home,
                               Qt::Key_End,  Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Delete};
    int expected_beeps = 0;
    for (const Qt::Key key : refused) {
        QTest::keyClick(edit, key);
        // One beep for each key: the expected number goes up with every round.
        EXPECT_EQ(beeps.count(), ++expected_beeps) << key;
        EXPECT_EQ(Clear(edit->SecureText()), "ab") << key;
        EXPECT_EQ(edit->InsertionPosition(), 2) << key;
    }
    EXPECT_EQ(parent.Count(), notified);
}

TEST_F(ObfuscatedEditTest, DialogKeysGoOnToTheWindowAndTypeNothing)
{
    Type("ab");
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Tab}) {
        // Built by hand instead of clicked so that its accepted flag can be read afterwards. A key
        // event starts out accepted, so false means it was passed on.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
        EXPECT_FALSE(press.isAccepted()) << key;
    }
    EXPECT_EQ(Clear(edit->SecureText()), "ab");
    EXPECT_EQ(beeps.count(), 0);
}

TEST_F(ObfuscatedEditTest, ModifiedKeysGoToTheWindowAndAltGrCharactersGoIn)
{
    int next_presses = 0;
    auto* next = new QPushButton(QStringLiteral("&Next"), &parent);
    QObject::connect(next, &QPushButton::clicked, [&next_presses] { ++next_presses; });
    next->show();
    QApplication::setActiveWindow(&parent);
    // Shortcuts work only in the active window, and the mnemonic below depends on that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    edit->setFocus();
    Type("ab");
    // With X11's text as it comes: the letter itself, Alt or Meta held.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
    } window_keys[] = {
        {Qt::Key_N, Qt::AltModifier, "n"},
        {Qt::Key_Q, Qt::AltModifier, "q"},
        {Qt::Key_N, Qt::MetaModifier, "n"},
    };
    for (const auto& chord : window_keys)
        QTest::keyClick(edit, chord.key, chord.modifiers);
    // The same chords again, now sent straight to the field with their letter as text. No shortcut
    // can take them first, so the field itself has to refuse them.
    for (const auto& chord : window_keys) {
        QKeyEvent press(QEvent::KeyPress, chord.key, chord.modifiers, QString::fromLatin1(chord.text));
        QApplication::sendEvent(edit, &press);
    }
    // Neither round may have added a letter.
    EXPECT_EQ(Clear(edit->SecureText()), "ab");
    // A mnemonic clicks its button after a short flash of the pressed look.
    EXPECT_TRUE(vc::test::WaitUntil([&next_presses] { return next_presses == 1; }))
        << "Alt+N presses the button's mnemonic";

    // AltGr: no modifier or the group switch under X11 and Wayland, Ctrl and
    // Alt together where it is emulated.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
    } alt_gr_characters[] = {
        {Qt::Key_E, Qt::NoModifier, "\u20AC"},
        {Qt::Key_Q, Qt::GroupSwitchModifier, "@"},
        {Qt::Key_2, Qt::ControlModifier | Qt::AltModifier, "\u00B2"},
    };
    for (const auto& character : alt_gr_characters) {
        QKeyEvent press(QEvent::KeyPress, character.key, character.modifiers,
                        QString::fromUtf8(character.text));
        QApplication::sendEvent(edit, &press);
    }
    // The three characters go in by their text, whatever modifier came with them, in the order
    // sent.
    EXPECT_EQ(Clear(edit->SecureText()), "ab\u20AC@\u00B2");
    EXPECT_EQ(beeps.count(), 0);
}

TEST_F(ObfuscatedEditTest, BackspaceRemovesWholeCharactersAndIsSilentWhenEmpty)
{
    // One, two and three bytes long: three characters, but six bytes.
    Type(QString::fromUtf8("a\xC3\xA9\xE2\x82\xAC"));
    EXPECT_EQ(Clear(edit->SecureText()), "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(edit->DisplayedCharacterCount(), 3);
    // The position counts bytes, not displayed characters.
    EXPECT_EQ(edit->InsertionPosition(), 6);

    // Sizes 3, 1, 0 and 0: each press takes a whole character, and the fourth finds the field
    // already empty.
    const std::string after_each[] = {"a\xC3\xA9", "a", "", ""};
    for (const std::string& expected : after_each) {
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(Clear(edit->SecureText()), expected);
        EXPECT_EQ(edit->InsertionPosition(), static_cast<int>(expected.size()));
    }
    EXPECT_EQ(beeps.count(), 0);
    EXPECT_EQ(parent.Count(), 3 + 3); // three typed, three removed, none for the empty field
}

TEST_F(ObfuscatedEditTest, ReadOnlyFieldTakesNothing)
{
    Type("ab");
    // From here on typing and Backspace are dropped without a beep, unlike the refused caret keys.
    edit->SetReadOnly(true);
    Type("cd");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(Clear(edit->SecureText()), "ab");
    EXPECT_EQ(beeps.count(), 0);
}

TEST_F(ObfuscatedEditTest, ClipboardAndUndoChordsInsertAndTakeNothing)
{
    // A known text, so that a paste would show in the field and a copy or cut would show in the
    // clipboard.
    QApplication::clipboard()->setText("from the clipboard");
    Type("ab");
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } chords[] = {
        {Qt::Key_C, Qt::ControlModifier},      {Qt::Key_V, Qt::ControlModifier},
        {Qt::Key_X, Qt::ControlModifier},      {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_A, Qt::ControlModifier},      {Qt::Key_Insert, Qt::ShiftModifier},
        {Qt::Key_Insert, Qt::ControlModifier},
    };
    for (const auto& chord : chords) {
        QTest::keyClick(edit, chord.key, chord.modifiers);
        EXPECT_EQ(Clear(edit->SecureText()), "ab") << chord.key;
    }
    // The control characters that those chords type under X11, without the
    // modifier (as an input method may deliver them).
    for (const char16_t control : {u'\x03', u'\x16', u'\x18', u'\x1A'}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(control)));
        QApplication::sendEvent(edit, &press);
    }
    // Under X11 the middle button pastes the selection in ordinary fields.
    QTest::mouseClick(edit, Qt::MiddleButton, Qt::NoModifier, QPoint(20, 15));
    EXPECT_EQ(Clear(edit->SecureText()), "ab");
    EXPECT_EQ(QApplication::clipboard()->text(), "from the clipboard");
    EXPECT_EQ(beeps.count(), 0);
}

TEST_F(ObfuscatedEditTest, EveryChangeNotifiesTheParentOnce)
{
    // The steps build on each other: SetText replaces the typed abc and counts two notifications,
    // ClearText one, and Backspace on the emptied field none.
    const struct
    {
        const char* what;
        std::function<void()> change;
        int notifications;
        std::string text;
    } steps[] = {
        {"typing abc", [&] { Type("abc"); }, 3, "abc"},
        {"SetText", [&] { edit->SetText(ObfuscatedString("secret")); }, 2, "secret"},
        {"ClearText", [&] { edit->ClearText(); }, 1, ""},
        {"Backspace at 0", [&] { QTest::keyClick(edit, Qt::Key_Backspace); }, 0, ""},
    };
    for (const auto& step : steps) {
        // Count also delivers what is waiting, so late notifications of an earlier step are not
        // put down to this one.
        const int before = parent.Count();
        step.change();
        EXPECT_EQ(parent.Count() - before, step.notifications) << step.what;
        EXPECT_EQ(Clear(edit->SecureText()), step.text) << step.what;
        EXPECT_EQ(edit->InsertionPosition(), static_cast<int>(step.text.size())) << step.what;
    }
    ASSERT_FALSE(parent.changes.empty());
    // This is the one from ClearText, as the Backspace after it sent none.
    const Notification& last = parent.changes.back();
    EXPECT_EQ(last.number, kWmCommand);
    // The field's id and the change code are packed into one value; the second value carries the
    // field's address.
    EXPECT_EQ(last.first, MakeCommandFirst(kFieldId, kEnChange));
    EXPECT_EQ(last.second, reinterpret_cast<std::intptr_t>(edit));
}

TEST_F(ObfuscatedEditTest, BeyondTheMaximumLengthTypingBeeps)
{
    // The limit is in bytes. After ab, the two-byte letter would make 4 and is refused with a
    // beep; c fits as the third byte, and d beeps again.
    edit->SetMaximumLength(3);
    // The two bytes of the accented letter go in together or not at all.
    Type(QString::fromUtf8("ab\xC3\xA9"
                           "cd"));
    EXPECT_EQ(Clear(edit->SecureText()), "abc");
    EXPECT_EQ(beeps.count(), 2);
}

TEST_F(ObfuscatedEditTest, AClickMidTextOnlyFocusesAndTypingStillAppends)
{
    Type("abc");
    // Takes the focus away first, so that the click is what brings it back.
    QLineEdit other(&parent);
    other.setGeometry(10, 45, 100, 10);
    other.show();
    QApplication::setActiveWindow(&parent);
    other.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    ASSERT_TRUE(other.hasFocus());
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(12, 15));
    QTest::mouseDClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(12, 15));
    // A drag from 40 back to 5 selects text in an ordinary field, and the next letter would
    // replace it; here d must still land at the end.
    QTest::mousePress(edit, Qt::LeftButton, Qt::NoModifier, QPoint(40, 15));
    QTest::mouseMove(edit, QPoint(5, 15));
    QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 15));
    Type("d");
    EXPECT_EQ(Clear(edit->SecureText()), "abcd");
    EXPECT_TRUE(edit->hasFocus());
}

TEST_F(ObfuscatedEditTest, PlainDisplayComesAndGoesWithTheSameMask)
{
    edit->SetPasswordCharacter('#');
    Type("abc");
    // The masked look, kept to check that switching to plain and back restores it exactly.
    const QImage masked = vc::test::GrabImage(edit);

    edit->ShowPlainText(true);
    EXPECT_TRUE(edit->IsPlainDisplay());
    // While the text is shown plainly, the mask reads as 0.
    EXPECT_EQ(edit->PasswordCharacter(), 0);
    EXPECT_NE(vc::test::GrabImage(edit), masked);

    edit->ShowPlainText(false);
    // The chosen mask comes back without being set again.
    EXPECT_EQ(edit->PasswordCharacter(), '#');
    EXPECT_EQ(vc::test::GrabImage(edit), masked);
    EXPECT_EQ(Clear(edit->SecureText()), "abc");
}

TEST_F(ObfuscatedEditTest, AccessibilityAndInputMethodsSeeOnlyTheMask)
{
    Type("abc");
    // Both displays are tried, since showing the text on the screen must not open it to other
    // programs.
    for (const bool plain : {false, true}) {
        edit->ShowPlainText(plain);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit);
        ASSERT_NE(accessible, nullptr);
        // Three stars for three characters, even in plain display.
        EXPECT_EQ(accessible->text(QAccessible::Value), "***") << plain;
        EXPECT_TRUE(accessible->state().passwordEdit);
        EXPECT_TRUE(edit->inputMethodQuery(Qt::ImSurroundingText).toString().isEmpty());
    }
    // The loop leaves the field in plain display, so the hints are checked in the more revealing
    // state.
    const Qt::InputMethodHints hints = edit->inputMethodHints();
    EXPECT_TRUE(hints.testFlag(Qt::ImhHiddenText));
    EXPECT_TRUE(hints.testFlag(Qt::ImhSensitiveData));
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));
}

} // namespace

} // namespace obfuscated_edit_test
