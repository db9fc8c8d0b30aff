#include "ui/components/wizard/banner_wizard.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/dialog_placement.h"
#include "ui/components/popups/registered_popup.h"

#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QStyle>

CbmpPropertyPageFixedSize::CbmpPropertyPageFixedSize(int image_id, QWidget* parent)
    : QWizardPage(parent), image_id_(image_id)
{}

QRect CbmpPropertyPageFixedSize::BandRect() const
{
    if (image_id_ == 0)
        return {};
    const QWidget* control = findChild<QWidget*>(QString::number(image_id_));
    if (control == nullptr)
        return {};
    const QPoint top = control->mapTo(this, QPoint(0, 0));
    return QRect(0, top.y(), width(), control->height());
}

void CbmpPropertyPageFixedSize::paintEvent(QPaintEvent* event)
{
    if (paints_band_) {
        const QRect band = BandRect();
        if (!band.isEmpty()) {
            QPainter painter(this);
            painter.fillRect(band, Qt::black);
        }
    }
    QWizardPage::paintEvent(event);
}

CbmpPropertySheetFixedSize::CbmpPropertySheetFixedSize(const QString& caption, BannerImageLoader loader,
                                                       QSize fixed_size, QWidget* parent)
    : QWizard(parent), loader_(std::move(loader)), banner_(new QLabel(this))
{
    setWindowTitle(caption);
    setWizardStyle(QWizard::ClassicStyle);
    setFixedSize(fixed_size);
    banner_->setObjectName(QString::number(kBannerControlId));
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setAutoFillBackground(false);
    // Next and Back both end in a new current page; the banner follows it.
    connect(this, &QWizard::currentIdChanged, this, [this](int id) {
        if (id < 0)
            return;
        // A page may show texts it did not have when the wizard opened.
        if (isVisible())
            FitToPages();
        ShowImageOf(id);
    });
}

int CbmpPropertySheetFixedSize::AddPage(CbmpPropertyPageFixedSize* page)
{
    const int id = next_page_id_++;
    setPage(id, page);
    return id;
}

int CbmpPropertySheetFixedSize::DoModal()
{
    if (registration_ != nullptr && registration_->GetKilled()) {
        registration_->Kill();
        return kKilledResult;
    }
    return exec();
}

void CbmpPropertySheetFixedSize::EndKilled()
{
    // QWizard::done would run the current page's checks first (and might
    // refuse); a session that ended leaves nothing to check.
    if (isVisible())
        QDialog::done(kKilledResult);
}

void CbmpPropertySheetFixedSize::showEvent(QShowEvent* event)
{
    QWizard::showEvent(event);
    if (!event->spontaneous())
        FitToPages();
    ShowImageOf(currentId() >= 0 ? currentId() : startId());
}

void CbmpPropertySheetFixedSize::FitToPages()
{
    // The size is designed for the default font; a larger font needs more
    // room for the pages' texts, and the wizard is placed anew around it.
    const QSize designed = size();
    GrowToPages(*this);
    if (size() != designed && !testAttribute(Qt::WA_Moved)) {
        PlaceOverOwner(*this);
        setAttribute(Qt::WA_Moved, false);
    }
}

void CbmpPropertySheetFixedSize::resizeEvent(QResizeEvent* event)
{
    QWizard::resizeEvent(event);
    PlaceBanner();
}

void CbmpPropertySheetFixedSize::ShowImageOf(int page_id)
{
    const auto* wizard_page = qobject_cast<const CbmpPropertyPageFixedSize*>(page(page_id));
    const int image_id = wizard_page != nullptr ? wizard_page->ImageId() : 0;
    const QPixmap picture = image_id != 0 && loader_ ? loader_(image_id) : QPixmap();
    banner_image_id_ = picture.isNull() ? 0 : image_id;
    if (picture.isNull())
        banner_->clear();
    else
        banner_->setPixmap(picture);
    PlaceBanner();
    update();
}

void CbmpPropertySheetFixedSize::PlaceBanner()
{
    const QPixmap picture = banner_->pixmap();
    const int height = picture.isNull() ? 0 : picture.height();
    banner_->setGeometry(0, 0, width(), height);
    banner_->setVisible(height > 0);
    banner_->raise();
}
