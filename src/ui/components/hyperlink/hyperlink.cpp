/*
 * Draws the link label and turns a left click on it into a request to open its target. SetURL and
 * SetProgramPage choose what a click opens, and OnClicked tells the two apart by whether page_ is
 * empty. The hover and visited flags feed ApplyColour, which rewrites the palette. The first show
 * fills in a missing target or text before the label is fitted.
 */
#include "ui/components/hyperlink/hyperlink.h"

#include "ui/components/ports/beeper.h"
#include "ui/components/text/plain_tool_tip.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPalette>

namespace {

Beeper& SystemBell()
{
    // Built on first use and kept until the program exits, because labels hold only a reference to
    // it.
    static SystemBeeper beeper;
    return beeper;
}

} // namespace

CHyperLink::CHyperLink(QWidget* parent) : CHyperLink(DefaultLinkOpener(), SystemBell(), parent) {}

CHyperLink::CHyperLink(LinkOpener& opener, Beeper& beeper, QWidget* parent)
    : QLabel(parent), opener_(opener), beeper_(beeper)
{
    // A dialog's static text sits at the top of its rectangle.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // instead of shown as written.
    setTextFormat(Qt::PlainText);
    ApplyFont();
    ApplyColour();
    SetDefaultCursor();
}

void CHyperLink::SetURL(const QString& target)
{
    target_ = target;
    // An empty page_ sends the next click through OpenLink; a path left from SetProgramPage would
    // still win over the new target.
    page_.clear();
    setText(target);
    setToolTip(PlainToolTip(target));
    PositionWindow();
}

void CHyperLink::SetProgramPage(const QString& path, const QString& text)
{
    page_ = path;
    // The target holds the path too, so GetURL answers it and the first show does not take the
    // label's text for the target.
    target_ = path;
    setText(text);
    setToolTip(PlainToolTip(path));
    PositionWindow();
}

void CHyperLink::SetColours(const QColor& link, const QColor& visited, const QColor& hover)
{
    link_colour_ = link;
    visited_colour_ = visited;
    hover_colour_ = hover;
    ApplyColour();
}

QColor CHyperLink::GetHoverColour() const
{
    return hover_colour_.isValid() ? hover_colour_ : palette().color(QPalette::Active, QPalette::Highlight);
}

void CHyperLink::SetVisited(bool visited)
{
    visited_ = visited;
    ApplyColour();
}

void CHyperLink::SetLinkCursor(const QCursor& cursor)
{
    setCursor(cursor);
    cursor_set_ = true;
}

void CHyperLink::SetDefaultCursor()
{
    if (!cursor_set_)
        setCursor(Qt::PointingHandCursor);
}

void CHyperLink::SetUnderline(bool underline)
{
    underline_ = underline;
    ApplyFont();
    PositionWindow();
}

void CHyperLink::SetAutoSize(bool auto_size)
{
    auto_size_ = auto_size;
    PositionWindow();
}

void CHyperLink::PositionWindow()
{
    if (!auto_size_)
        return;
    const QSize text_size = QFontMetrics(font()).size(Qt::TextSingleLine, text());
    QRect rect = geometry();
    const Qt::Alignment align = alignment();
    // Centring moves the top before the height shrinks: top 10, height 40 and a text 16 high give
    // top 22, and the middle stays at 30.
    if (align & Qt::AlignVCenter)
        rect.setTop(rect.top() + (rect.height() - text_size.height()) / 2);
    rect.setHeight(text_size.height());
    // QRect::right() is left + width - 1, hence the + 1 for right alignment: left 100 and width 80
    // give right 179, and a text 50 wide starts at 130 and still ends at 179.
    if (align & Qt::AlignHCenter)
        rect.setLeft(rect.left() + (rect.width() - text_size.width()) / 2);
    else if (align & Qt::AlignRight)
        rect.setLeft(rect.right() + 1 - text_size.width());
    rect.setWidth(text_size.width());
    setGeometry(rect);
}

void CHyperLink::showEvent(QShowEvent* event)
{
    // Done once, at the first show, so the target and the text can be set in either order before
    // it; later shows leave both as they are.
    if (!completed_) {
        completed_ = true;
        CompleteTargetAndText();
        PositionWindow();
    }
    QLabel::showEvent(event);
}

void CHyperLink::CompleteTargetAndText()
{
    if (target_.isEmpty())
        target_ = text();
    if (text().isEmpty())
        setText(target_);
    setToolTip(PlainToolTip(target_));
}

void CHyperLink::ApplyFont()
{
    QFont link_font = font();
    link_font.setUnderline(underline_);
    setFont(link_font);
}

void CHyperLink::ApplyColour()
{
    QColor colour = link_colour_;
    // Hover wins over visited, so a visited link still reacts to the mouse and returns to its
    // visited colour on leaving.
    if (over_control_)
        colour = GetHoverColour();
    else if (visited_)
        colour = visited_colour_;
    QPalette pal = palette();
    // The disabled group is left out, so a disabled label keeps the colour its palette already has
    // for that state.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        pal.setColor(group, QPalette::WindowText, colour);
    setPalette(pal);
    update();
}

void CHyperLink::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    over_control_ = true;
    ApplyColour();
}

void CHyperLink::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    over_control_ = false;
    ApplyColour();
}

void CHyperLink::mousePressEvent(QMouseEvent* event)
{
    // Another button's press clears the flag, so a click needs the left button to be the last one
    // pressed.
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
    // Taken, so that the release comes back here rather than to the parent.
    if (pressed_)
        event->accept();
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A click is a press and a release of the left button on the label.
    const bool clicked =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared before OnClicked, which may show a message box, so that no old press is still
    // pending while it runs.
    pressed_ = false;
    if (clicked)
        OnClicked();
}

void CHyperLink::OnClicked()
{
    // Both calls answer on the same result scale, so one success test serves web links and help
    // pages alike.
    const int result = page_.isEmpty() ? ::OpenLink(target_, kOpenLinkShow, opener_)
                                       : OpenProgramPage(page_, kOpenLinkShow, opener_);
    if (OpenLinkSucceeded(result)) {
        SetVisited(true);
        return;
    }
    beeper_.Beep();
    if (page_.isEmpty())
        ShowOpenLinkError(this, result, target_);
    else
        ShowOpenPageError(this, result, page_);
}
