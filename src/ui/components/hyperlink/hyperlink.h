#pragma once
// A label that is a web or e-mail link of the program's own (the About box,
// the welcome dialog): link colours (normal, visited, hover), an underlined
// font, a pointing-hand cursor, the target as tooltip, a size fitted to its
// text, and a click that opens the target through OpenLink. A click that
// cannot open beeps and shows the link error message; one that opens marks
// the link visited.
//
// The target and the text complete each other: when the label is first shown
// an empty target is taken from the text, an empty text from the target.
//
// Auto-size fits the label to its text in the link font and keeps its anchor:
// the left edge, the right edge with right alignment, the middle when
// centred; vertically the top, or the middle with vertical centring.
#include "ui/components/hyperlink/link_opener.h"
#include "ui/components/hyperlink/open_link.h"
#include "ui/components/hyperlink/open_page.h"

#include <QColor>
#include <QCursor>
#include <QLabel>

class Beeper;

class CHyperLink : public QLabel
{
    Q_OBJECT

public:
    explicit CHyperLink(QWidget* parent = nullptr);
    // Tests hand in their own opener and beeper; both outlive the label.
    CHyperLink(LinkOpener& opener, Beeper& beeper, QWidget* parent = nullptr);

    static int OpenLink(const QString& target, int show_command) { return ::OpenLink(target, show_command); }
    static int OpenLinkAfterAsking(QWidget* parent, const QString& target, int show_command)
    {
        return ::OpenLinkAfterAsking(parent, target, show_command);
    }

    void SetURL(const QString& target);
    QString GetURL() const { return target_; }
    // Makes the label a link to one of the program's own pages (its help),
    // opened as the help is (open_page.h) rather than as a web address;
    // the text is what the label shows, the path its tooltip.
    void SetProgramPage(const QString& path, const QString& text);
    // The page's path, or empty for a web or mail link.
    QString GetProgramPage() const { return page_; }

    // An invalid hover colour (QColor()) stands for the highlight colour.
    void SetColours(const QColor& link, const QColor& visited, const QColor& hover = QColor());
    QColor GetLinkColour() const { return link_colour_; }
    QColor GetVisitedColour() const { return visited_colour_; }
    QColor GetHoverColour() const;

    void SetVisited(bool visited);
    bool GetVisited() const { return visited_; }

    void SetLinkCursor(const QCursor& cursor);
    QCursor GetLinkCursor() const { return cursor(); }
    // The pointing hand, unless a cursor was set.
    void SetDefaultCursor();

    void SetUnderline(bool underline);
    bool GetUnderline() const { return underline_; }

    void SetAutoSize(bool auto_size);
    bool GetAutoSize() const { return auto_size_; }
    // Fits the label to its text (when auto-size is on).
    void PositionWindow();

    bool IsMouseOver() const { return over_control_; }

protected:
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void CompleteTargetAndText();
    void ApplyFont();
    void ApplyColour();
    void OnClicked();

    LinkOpener& opener_;
    Beeper& beeper_;
    QColor link_colour_{0, 0, 238};
    QColor visited_colour_{85, 26, 139};
    QColor hover_colour_; // invalid: the highlight colour
    bool over_control_ = false;
    bool visited_ = false;
    bool underline_ = true;
    bool auto_size_ = true;
    bool cursor_set_ = false;
    bool completed_ = false;
    bool pressed_ = false;
    QString target_;
    QString page_;
};
