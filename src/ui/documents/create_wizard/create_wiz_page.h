#pragma once
// What the three pages of the create wizard share: the wizard's record, the
// banner picture across their top with a black band behind it over the
// page's full width, the wizard buttons they set when they become current,
// and the warning balloon at a field in error (the field then takes the
// focus and the page stays).
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/resize/resize_property_page.h"

#include <QRect>
#include <QString>

class CCreateWizDlg;
class CreateWizServices;
class QLabel;
struct CreateWizInfo;
struct DocumentCreateSettings;

// The banner picture's control id on every page.
inline constexpr int kIdCreateWizBanner = 1201;
// The pages' design size.
inline constexpr int kCreateWizPageWidth = 458;
inline constexpr int kCreateWizPageHeight = 440;

// Gives the control its id (also as object name) and its place; answers it.
template <typename Control> Control* PlaceControl(Control* control, int id, const QRect& place)
{
    IdentifyControl(control, id, place);
    return control;
}

class CreateWizPage : public CResizePropertyPage
{
    Q_OBJECT

public:
    // The last warning a field got, kept for whoever looks at the page.
    struct FieldWarning
    {
        int control_id = 0;
        QString title;
        QString text;
    };

    CreateWizPage(CreateWizInfo& info, QWidget* parent = nullptr);

    const FieldWarning& LastWarning() const { return last_warning_; }
    // The band behind the banner, in page coordinates.
    QRect BandRect() const;

protected:
    CreateWizInfo& info() const { return info_; }
    DocumentCreateSettings& settings() const;
    CreateWizServices& services() const;
    // The wizard holding the page; null before it is added.
    CCreateWizDlg* Wizard() const;
    void SetButtons(std::uint32_t flags);
    void WarnAtField(QWidget* control, const QString& title, const QString& text);
    void StoreWizardPlacement();

    void paintEvent(QPaintEvent* event) override;

private:
    CreateWizInfo& info_;
    QLabel* banner_;
    FieldWarning last_warning_;
};
