#include "ui/shell/frame_parts/status_pane.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>
#include <deque>

namespace vc::shell {

// A label that shows as much of its text as its width holds and takes the
// room the pane gives it without asking for more. The label sits in a holder
// of its own: a label given a new text asks its parent to lay out again, and
// in the pane that would lay out the pane, the status bar and the whole
// window on every text a request shows. The holder passes that on only when
// the label's size hints changed.
class StatusPaneText : public QWidget
{
public:
    explicit StatusPaneText(QWidget* parent) : QWidget(parent), label_(new QLabel(this))
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Status texts carry names of users and documents.
        label_->setTextFormat(Qt::PlainText);
        RememberHints();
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
    QString ShownText() const { return label_->text(); }
    int Margin() const { return label_->margin(); }

    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return minimum_hint_; }

protected:
    bool event(QEvent* event) override
    {
        // The label's own request to lay out again.
        if (event->type() == QEvent::LayoutRequest) {
            PassOnChangedHints();
            return true;
        }
        return QWidget::event(event);
    }

    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        PassOnChangedHints();
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        label_->setGeometry(rect());
        ShowFittingText();
    }

    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            fitted_.clear();
            ShowFittingText();
        }
        PassOnChangedHints();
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
        const int width = label_->contentsRect().width();
        const auto kept = std::find_if(fitted_.begin(), fitted_.end(), [&](const Fitting& fitting) {
            return fitting.width == width && fitting.full == full_text_;
        });
        if (kept != fitted_.end()) {
            Show(kept->shown);
            return;
        }
        const QString shown = label_->fontMetrics().elidedText(full_text_, Qt::ElideRight, width);
        if (fitted_.size() == kFittingsKept)
            fitted_.pop_front();
        fitted_.push_back({full_text_, width, shown});
        Show(shown);
    }

    void Show(const QString& shown)
    {
        label_->setText(shown);
        // A shown label asks again through a posted request, one for many
        // texts in a row; a hidden one asks nothing, so it is asked here.
        if (!isVisible())
            PassOnChangedHints();
    }

    // Whether the label's hints changed in what a layout reads of them: a
    // width the pane ignores (as it ignores the text's) changes nothing.
    bool RememberHints()
    {
        const QSize hint = label_->sizeHint();
        const QSize minimum = label_->minimumSizeHint();
        const bool widths_count = sizePolicy().horizontalPolicy() != QSizePolicy::Ignored;
        const auto differ = [widths_count](const QSize& a, const QSize& b) {
            return a.height() != b.height() || (widths_count && a.width() != b.width());
        };
        const bool changed = differ(hint, hint_) || differ(minimum, minimum_hint_);
        hint_ = hint;
        minimum_hint_ = minimum;
        return changed;
    }

    void PassOnChangedHints()
    {
        if (RememberHints())
            updateGeometry();
    }

    QLabel* label_;
    QSize hint_;
    QSize minimum_hint_;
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
                       layout()->spacing() + 2 * text_->Margin() + widest + 2;
    if (needed > width())
        setFixedWidth(needed);
}

QString StatusPane::Text() const
{
    return text_->FullText();
}

QString StatusPane::ShownText() const
{
    return text_->ShownText();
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
