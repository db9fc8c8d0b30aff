#include "ui/shell/frame_parts/status_pane.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vc::shell {

StatusPane::StatusPane(int width, QWidget* parent)
    : QFrame(parent), picture_(new QLabel(this)), text_(new QLabel(this))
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
    text_->setText(text);
}

QString StatusPane::Text() const
{
    return text_->text();
}

void StatusPane::SetIcon(std::optional<StatusIcon> icon)
{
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
