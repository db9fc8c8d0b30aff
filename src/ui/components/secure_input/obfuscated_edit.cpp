#include "ui/components/secure_input/obfuscated_edit.h"

#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/messages/window_message.h"
#include "ui/components/ports/beeper.h"
#include "ui/components/secure_input/edit_notifications.h"
#include "ui/components/secure_input/masked_edit_accessible.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <array>

namespace {

constexpr int kTextMargin = 2;

// Continuation bytes have 10 as their top two bits: 0xA9 & 0xC0 is 0x80, while a start byte such
// as 0xC3 gives 0xC0.
bool is_continuation_byte(char byte)
{
    return (static_cast<std::uint8_t>(byte) & 0xC0) == 0x80;
}

// The UTF-8 bytes of one code point; the count is returned.
int encode_utf8(char32_t code_point, std::array<char, 4>& bytes)
{
    if (code_point < 0x80) {
        bytes[0] = static_cast<char>(code_point);
        return 1;
    }
    // U+00E9 becomes 0xC3 0xA9: its top bits, 3, go into the first byte and the low six, 0x29,
    // into the second.
    if (code_point < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (code_point >> 6));
        bytes[1] = static_cast<char>(0x80 | (code_point & 0x3F));
        return 2;
    }
    // U+20AC becomes 0xE2 0x82 0xAC.
    if (code_point < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (code_point >> 12));
        bytes[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (code_point & 0x3F));
        return 3;
    }
    bytes[0] = static_cast<char>(0xF0 | (code_point >> 18));
    bytes[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 4;
}

// Keys that would move a caret or delete ahead of it. Text is only added and removed at the end,
// so keyPressEvent answers them with a beep.
bool is_caret_or_delete_key(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

// Keys a dialog acts on (default button, close, focus chain): they go on to it.
bool is_dialog_key(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab ||
           key == Qt::Key_Backtab;
}

// A key held with Ctrl, Alt or Meta belongs to the window (a shortcut, a
// button's mnemonic such as Alt+N for Next): its text (if any) is never
// typed. A character typed with AltGr still goes in: X11 and Wayland report
// AltGr as no modifier or as the group switch, and where AltGr is emulated it
// arrives as Ctrl and Alt together.
bool is_chord(Qt::KeyboardModifiers modifiers)
{
    // Shift is not in the mask, so capitals are typed. The match with Ctrl and Alt is exact:
    // adding Meta makes it a chord again.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return held != Qt::NoModifier && held != (Qt::ControlModifier | Qt::AltModifier);
}

} // namespace

// A beeper passed in is not owned and must outlive the field; without one the field makes its own.
// own_beeper_ has to be declared before beeper_, because members are initialised in declaration
// order and beeper_ takes its pointer from it.
CObfuscatedEdit::CObfuscatedEdit(QWidget* parent, Beeper* beeper)
    : QWidget(parent), own_beeper_(beeper ? nullptr : std::make_unique<SystemBeeper>()),
      beeper_(beeper ? beeper : own_beeper_.get())
{
    InstallMaskedEditAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute a plain QWidget gets no input-method events, and composed characters
    // could not be entered.
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                        Qt::ImhNoAutoUppercase);
    setAcceptDrops(false);
    // Unlike Qt::NoContextMenu, this does not hand the request on to the parent, whose menu would
    // otherwise open over the field.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

CObfuscatedEdit::~CObfuscatedEdit()
{
    secure_text_.Empty();
}

void CObfuscatedEdit::ClearText()
{
    secure_text_.Empty();
    insertion_position_ = 0;
    displayed_characters_ = 0;
    update();
    NotifyParentChanged();
}

void CObfuscatedEdit::SetText(const ObfuscatedString& source)
{
    // ClearText below would empty the source before it was copied when a caller passes the field's
    // own string, so a copy is set instead.
    if (&source == &secure_text_) {
        const ObfuscatedString copy(source);
        SetText(copy);
        return;
    }
    // This posts one change and UpdateDisplay a second. Both are queued, so a parent that reads
    // the field on the first already finds the new text.
    ClearText();
    secure_text_ = source;
    insertion_position_ = secure_text_.GetLength();
    UpdateDisplay();
}

// While plain text is shown the password character is 0 and mask_character_ remembers it for
// hiding again. MaskedText falls back on the remembered one, so assistive technology still gets
// the mask. The parent receives a change notification although the text is the same.
void CObfuscatedEdit::ShowPlainText(bool show)
{
    if (show) {
        mask_character_ = password_character_;
        password_character_ = 0;
    } else {
        password_character_ = mask_character_;
    }
    plain_display_ = show;
    UpdateDisplay();
}

// MaskedText relies on the count cached here, so a change to secure_text_ must be followed by this
// call, or the mask has the wrong length.
void CObfuscatedEdit::UpdateDisplay()
{
    displayed_characters_ = CountCharacters();
    update();
    NotifyParentChanged();
}

// For a control id of 1001 (0x3E9) the first word is 0x030003E9. The second is the field's own
// address, by which the receiver can tell fields apart.
void CObfuscatedEdit::NotifyParentChanged()
{
    // Qt's queue takes every post, so the retries of ThrottledPostMessage
    // would never run; posting directly also leaves no adapter to outlive.
    if (QWidget* parent = parentWidget())
        PostWindowMessage(parent, kWmCommand, MakeCommandFirst(ControlIdOf(this), kEnChange),
                          reinterpret_cast<std::intptr_t>(this));
}

// Stops typing, Backspace and input-method commits; SetText and ClearText still work.
void CObfuscatedEdit::SetReadOnly(bool read_only)
{
    read_only_ = read_only;
    update();
}

void CObfuscatedEdit::SetPasswordCharacter(char character)
{
    password_character_ = character;
    update();
}

// One mask character stands for each code point, not each byte, so a two-byte letter adds a single
// mark.
QString CObfuscatedEdit::MaskedText() const
{
    return QString(displayed_characters_, QChar::fromLatin1(ShownMaskCharacter()));
}

// Never answers 0: a password character of 0 gives the remembered mask or the default, and does
// not by itself reveal the text. Only plain_display_ does that.
char CObfuscatedEdit::ShownMaskCharacter() const
{
    if (password_character_ != 0)
        return password_character_;
    if (mask_character_ != 0)
        return mask_character_;
    return kDefaultMaskCharacter;
}

// Counts the bytes that start a character: one, two and three-byte characters together are 6 bytes
// and count as 3.
int CObfuscatedEdit::CountCharacters() const
{
    int count = 0;
    for (std::int32_t i = 0; i < secure_text_.GetLength(); ++i)
        if (!is_continuation_byte(secure_text_.GetAt(i)))
            ++count;
    return count;
}

void CObfuscatedEdit::TypeCharacter(char32_t code_point)
{
    std::array<char, 4> bytes{};
    const int count = encode_utf8(code_point, bytes);
    // The maximum is in bytes, and a character goes in whole or not at all. With a maximum of 10
    // and 8 bytes held, a two-byte character fits and a three-byte one beeps.
    if (secure_text_.GetLength() > maximum_length_ - count) {
        Beep();
        return;
    }
    for (int i = 0; i < count; ++i)
        secure_text_.InsertAt(insertion_position_++, bytes[static_cast<std::size_t>(i)]);
    bytes.fill(0);
    UpdateDisplay();
}

// Needs an insertion position above 0, which keyPressEvent checks. With a three-byte character
// ending at position 5, the loop removes bytes 4 and 3, stops at the start byte, and the last
// removal takes byte 2, leaving the position at 2.
void CObfuscatedEdit::RemoveLastCharacter()
{
    // The continuation bytes, then the byte that starts the character.
    while (insertion_position_ > 1 && is_continuation_byte(secure_text_.GetAt(insertion_position_ - 1)))
        secure_text_.RemoveAt(--insertion_position_);
    secure_text_.RemoveAt(--insertion_position_);
    UpdateDisplay();
}

void CObfuscatedEdit::Beep()
{
    beeper_->Beep();
}

bool CObfuscatedEdit::event(QEvent* event)
{
    // Keys this field handles itself (typing, Backspace, the caret keys it
    // refuses, the clipboard chords it ignores) must not trigger shortcuts of
    // the window around it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Control characters are not typing: Return carries 0x0D, for example, so it stays free
        // for the window's shortcuts, as does a chord like Alt+N.
        const bool typing =
            !key->text().isEmpty() && key->text().at(0).unicode() >= 0x20 && !is_chord(key->modifiers());
        if (typing || key->key() == Qt::Key_Backspace || is_caret_or_delete_key(key->key()) ||
            key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
            key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Undo) ||
            key->matches(QKeySequence::Redo) || key->matches(QKeySequence::SelectAll)) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press
            // instead of activating a shortcut.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void CObfuscatedEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Backspace is consumed even when there is nothing to remove or the field is read-only, so it
    // does not travel to the parent.
    if (key == Qt::Key_Backspace) {
        if (!read_only_ && insertion_position_ > 0)
            RemoveLastCharacter();
        return;
    }
    if (is_caret_or_delete_key(key)) {
        Beep();
        return;
    }
    // QWidget's handler ignores the event, which sends it on to the parent. This has to come
    // before the typing branch, where the key would end as accepted and the dialog would never see
    // it.
    if (is_dialog_key(key) || key == Qt::Key_Insert) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Copy, paste and the other chords claimed in event() end here without effect.
    if (read_only_ || is_chord(event->modifiers()))
        return;
    const QString text = event->text();
    // Converting to UCS-4 joins surrogate pairs, so a character outside the basic plane is typed
    // as one code point and not as two invalid halves.
    for (const char32_t code_point : text.toUcs4())
        if (code_point >= 0x20)
            TypeCharacter(code_point);
}

void CObfuscatedEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // Composed characters arrive as a commit string; what is still being
    // composed stays with the input method and is not shown.
    if (!read_only_)
        for (const char32_t code_point : event->commitString().toUcs4())
            if (code_point >= 0x20)
                TypeCharacter(code_point);
    event->accept();
}

// Answers the text queries with an empty string and the positions with 0, so an input method that
// asks for context learns neither the text nor its length. A read-only field reports input as
// disabled.
QVariant CObfuscatedEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return !read_only_;
    case Qt::ImHints:
        return static_cast<int>(inputMethodHints());
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
        return QString();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return 0;
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// Takes the focus but places no caret; accepting the event keeps the click from reaching the
// parent.
void CObfuscatedEdit::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void CObfuscatedEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

// Dragging selects nothing, and the move is not passed to the parent.
void CObfuscatedEdit::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void CObfuscatedEdit::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void CObfuscatedEdit::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

// The caret is drawn only with the focus, so gaining or losing it needs a repaint.
void CObfuscatedEdit::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void CObfuscatedEdit::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

QSize CObfuscatedEdit::sizeHint() const
{
    const QFontMetrics metrics(font());
    QStyleOptionFrame option;
    option.initFrom(this);
    option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    // Room for 17 letters: an x of 7 pixels gives 7 * 17 + 4 = 123 before the style adds its
    // frame. The margins must agree with those paintEvent takes off.
    const QSize text(metrics.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * kTextMargin,
                     metrics.height() + 2 * kTextMargin);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this);
}

QSize CObfuscatedEdit::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // One widest character still fits; the height is sizeHint's, as the vertical policy is fixed.
    return {metrics.maxWidth() + 2 * kTextMargin, sizeHint().height()};
}

void CObfuscatedEdit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionFrame panel;
    panel.initFrom(this);
    panel.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, this);
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    if (read_only_)
        panel.state |= QStyle::State_ReadOnly;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);

    const QRect area = style()
                           ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                           .adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin);
    // Text longer than the field starts left of this area, and the clip keeps it off the frame.
    painter.setClipRect(area);
    painter.setPen(palette().color(isEnabled() ? QPalette::Text : QPalette::PlaceholderText));

    QString shown;
    if (plain_display_) {
        // The clear string lives only in this block, so it is gone before anything is drawn.
        ClearString clear;
        secure_text_.GetClearString(clear);
        shown = QString::fromUtf8(clear.GetText(), static_cast<qsizetype>(clear.GetLength()));
    } else {
        shown = MaskedText();
    }
    // The end, where typing happens, stays in view.
    const int width = painter.fontMetrics().horizontalAdvance(shown);
    // With an area from 4 to 103, a text 130 wide starts at -27 and ends at 103, while one 40 wide
    // starts at 4.
    const int left = width > area.width() ? area.right() - width : area.left();
    painter.drawText(QRect(left, area.top(), std::max(width, area.width()), area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (hasFocus() && !read_only_) {
        // Short text has the caret right behind it, at 44 in that example; for long text it is
        // held at the area's right edge, where the clip would otherwise hide it.
        const int caret = std::min(left + width, area.right());
        painter.drawLine(caret, area.top() + 1, caret, area.bottom() - 1);
    }
    // Overwrite the clear characters in place before the string is freed.
    shown.fill(QChar(0));
}
