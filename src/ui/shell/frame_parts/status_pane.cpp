#include "ui/shell/frame_parts/status_pane.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>
#include <deque>

namespace vc::shell {

// A label that shows as much of its text as its width holds and takes the
// room the pane gives it without asking for more.
class StatusPaneText : public QLabel
{
public:
    explicit StatusPaneText(QWidget* parent) : QLabel(parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    void SetFullText(const QString& text)
    {
        // The bar is told the same texts again and again while requests
        // run: an unchanged text is neither measured nor painted again.
        if (text == full_text_)
            return;
        full_text_ = text;
        ShowFittingText();
    }
    const QString& FullText() const { return full_text_; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        ShowFittingText();
    }

    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            fitted_.clear();
            ShowFittingText();
        }
    }

private:
    struct Fitting
    {
        QString full;
        int width;
        QString shown;
    };
    // Requests switch the panes between a few texts, each measured once
    // while the pane keeps its width and font.
    static constexpr std::size_t kFittingsKept = 8;

    void ShowFittingText()
    {
        const int width = contentsRect().width();
        const auto kept = std::find_if(fitted_.begin(), fitted_.end(), [&](const Fitting& fitting) {
            return fitting.width == width && fitting.full == full_text_;
        });
        if (kept != fitted_.end()) {
            setText(kept->shown);
            return;
        }
        const QString shown = fontMetrics().elidedText(full_text_, Qt::ElideRight, width);
        if (fitted_.size() == kFittingsKept)
            fitted_.pop_front();
        fitted_.push_back({full_text_, width, shown});
        setText(shown);
    }

    QString full_text_;
    std::deque<Fitting> fitted_;
};

StatusPane::StatusPane(int width, QWidget* parent)
    : QFrame(parent), picture_(new QLabel(this)), text_(new StatusPaneText(this))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    if (width > 0)
        setFixedWidth(width);
    picture_->setFixedSize(kStatusIconSize, kStatusIconSize);
    picture_->hide();
    // The pane handles no mouse itself: clicks reach the bar.
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(3);
    layout->addWidget(picture_);
    layout->addWidget(text_, 1);
}

void StatusPane::SetText(const QString& text)
{
    text_->SetFullText(text);
}

void StatusPane::WidenToShow(const QStringList& texts)
{
    if (minimumWidth() != maximumWidth())
        return;
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, text_->fontMetrics().horizontalAdvance(text));
    const QMargins margins = layout()->contentsMargins();
    // The text label's own margin and a pixel either side of the rounding.
    const int needed = 2 * frameWidth() + margins.left() + margins.right() + kStatusIconSize +
                       layout()->spacing() + 2 * text_->margin() + widest + 2;
    if (needed > width())
        setFixedWidth(needed);
}

QString StatusPane::Text() const
{
    return text_->FullText();
}

QString StatusPane::ShownText() const
{
    return text_->text();
}

void StatusPane::SetIcon(std::optional<StatusIcon> icon)
{
    // Drawn and painted only when the picture changes.
    if (icon == icon_)
        return;
    icon_ = icon;
    if (icon) {
        picture_->setPixmap(DrawStatusIcon(*icon));
        picture_->show();
    } else {
        picture_->clear();
        picture_->hide();
    }
}

} // namespace vc::shell
