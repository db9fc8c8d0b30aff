#pragma once
// A wizard of fixed size with a banner picture across its top. The size is
// the design's at the default font; a larger font grows it to what the
// pages' texts need (GrowToPages), and it stays fixed at that size. Each page
// names the image it wants in the banner (0 for none); the banner shows the
// first page's image when the wizard opens, and after Next or Back the image
// of the page that became active. A page without an image leaves the banner
// empty. Pages are designed to leave the banner's height free at their top.
//
// Every wizard of the program is a registered pop-up: its leaf class carries
// a RegisteredWizard (registered_popup.h), opens with DoModal, and ends with
// -2 when the session ends under it, or at once when it was killed before it
// opened.
#include <QPixmap>
#include <QWizard>
#include <QWizardPage>

#include <functional>

class QLabel;
class RegisteredPopup;

// Turns an image id into its picture; a null pixmap when there is none.
using BannerImageLoader = std::function<QPixmap(int image_id)>;

class CbmpPropertyPageFixedSize : public QWizardPage
{
    Q_OBJECT

public:
    explicit CbmpPropertyPageFixedSize(int image_id, QWidget* parent = nullptr);

    int ImageId() const { return image_id_; }

    // Paints a black band behind the page's child control whose id (its
    // object name, the decimal image id) equals the page's image id, across
    // the page's width, so a banner-coloured strip continues below the banner.
    void SetPaintsBandBehindImageControl(bool paints) { paints_band_ = paints; }
    // The rectangle of that band; empty when there is no image id or no such control.
    QRect BandRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int image_id_;
    bool paints_band_ = false;
};

class CbmpPropertySheetFixedSize : public QWizard
{
    Q_OBJECT

public:
    // The banner's control id, given to the picture as its object name.
    static constexpr int kBannerControlId = 0xFFFF;

    CbmpPropertySheetFixedSize(const QString& caption, BannerImageLoader loader, QSize fixed_size,
                               QWidget* parent = nullptr);

    // The wizard takes the page; its id is its position in adding order.
    int AddPage(CbmpPropertyPageFixedSize* page);

    // Runs the wizard modally: QDialog's Accepted or Rejected, or -2 when it
    // was killed (then a wizard killed before opening shows nothing).
    int DoModal();
    // Set by the wizard's registration record.
    void SetRegistration(RegisteredPopup* registration) { registration_ = registration; }
    // Ends a running modal loop with -2, bypassing the current page's checks.
    void EndKilled();
    QLabel* Banner() const { return banner_; }
    // The image id the banner shows now (0 when empty).
    int BannerImageId() const { return banner_image_id_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitToPages();
    void ShowImageOf(int page_id);
    void PlaceBanner();

    BannerImageLoader loader_;
    RegisteredPopup* registration_ = nullptr;
    QLabel* banner_;
    int banner_image_id_ = 0;
    int next_page_id_ = 0;
};
