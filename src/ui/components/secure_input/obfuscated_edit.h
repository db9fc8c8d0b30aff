#pragma once
// A single-line field for pass phrases whose characters live only in an
// ObfuscatedString (UTF-8 bytes; a character's bytes go in and come out
// together). It is a widget of its own rather than a QLineEdit, which would
// keep the text in a QString for as long as the field lives.
//
// What it promises:
// - Typing only appends and Backspace only removes the last character; the
//   insertion position always equals the length of the secure text. Caret
//   keys (arrows, Home, End, Page Up, Page Down) and Delete beep and change
//   nothing; control characters are ignored; a read-only field takes nothing.
//   Keys held with Ctrl, Alt or Meta type nothing and go on to the window's
//   mnemonics and shortcuts; characters typed with AltGr go in.
// - No selection, no clipboard, no undo, no drag and drop, no context menu:
//   shortcuts, the X11 middle-click selection and other windows find nothing
//   to take or give. A click only gives the focus.
// - It paints one mask character per character; the plain display paints the
//   clear text from a ClearString through a QString made inside the paint
//   call and overwritten before it is freed. Input methods are told the text
//   is hidden and sensitive, get no surrounding text and make no predictions;
//   the accessibility tree sees the mask only, also during plain display.
// - Every change posts WM_COMMAND / EN_CHANGE to the parent widget (see
//   edit_notifications.h): ClearText one, SetText two, each typed character
//   and each Backspace one.
// - The destructor empties (zeroes) the secure text.
//
// Not done here: blocking other programs from seeing the keys. No desktop
// offers a hook chain to cut (under X11 any client can read the keyboard,
// under Wayland only the focused window gets keys).
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class Beeper;

class CObfuscatedEdit : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::int32_t kMaximumLength = 2'147'483'647;
    static constexpr char kDefaultMaskCharacter = '*';

    // A null beeper sounds the desktop's bell.
    explicit CObfuscatedEdit(QWidget* parent = nullptr, Beeper* beeper = nullptr);
    ~CObfuscatedEdit() override;

    // Empties the secure text; one change notification.
    void ClearText();
    // ClearText, then a copy of the source; two change notifications.
    void SetText(const ObfuscatedString& source);
    // Plain display on saves the password character as the mask character and
    // shows clear text; off shows the saved mask character again.
    void ShowPlainText(bool show);
    // Repaints from the secure text and notifies the parent. Owners that
    // changed SecureText() themselves call it.
    void UpdateDisplay();
    void NotifyParentChanged();

    // The owning dialog reads the secret here; nothing of it is ever taken
    // from what the field shows.
    const ObfuscatedString& SecureText() const { return secure_text_; }
    ObfuscatedString& SecureText() { return secure_text_; }
    std::int32_t InsertionPosition() const { return insertion_position_; }

    std::int32_t MaximumLength() const { return maximum_length_; }
    void SetMaximumLength(std::int32_t length) { maximum_length_ = length; }
    bool IsReadOnly() const { return read_only_; }
    void SetReadOnly(bool read_only);
    bool IsPlainDisplay() const { return plain_display_; }
    // The character painted per secure character; 0 while the plain display is on.
    char PasswordCharacter() const { return password_character_; }
    void SetPasswordCharacter(char character);
    char MaskCharacter() const { return mask_character_; }

    // The characters shown: one per UTF-8 character of the secure text.
    int DisplayedCharacterCount() const { return displayed_characters_; }
    // What the field shows with the plain display off: the mask, repeated.
    QString MaskedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Appends one character's UTF-8 bytes, or beeps when they do not fit.
    void TypeCharacter(char32_t code_point);
    void RemoveLastCharacter();
    void Beep();
    char ShownMaskCharacter() const;
    int CountCharacters() const;

    ObfuscatedString secure_text_;
    std::int32_t insertion_position_ = 0;
    std::int32_t maximum_length_ = kMaximumLength;
    bool plain_display_ = false;
    char mask_character_ = kDefaultMaskCharacter;
    char password_character_ = kDefaultMaskCharacter;
    bool read_only_ = false;
    int displayed_characters_ = 0;
    std::unique_ptr<Beeper> own_beeper_;
    Beeper* beeper_;
};
