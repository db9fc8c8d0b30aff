#pragma once
// What the two pages of the backup job wizard share: the wizard's request,
// the banner with its black band, the wizard buttons they set when they
// become current, and the warning balloon at a field in error (the field
// then takes the focus and the page stays).
#include "ui/components/resize/resize_property_page.h"

#include <QString>

class CBackupJobWizDlg;
class QLabel;
struct BackupJobWizardRequest;

// The pages' design size.
inline constexpr int kBackupWizPageWidth = 458;
inline constexpr int kBackupWizPageHeight = 392;

class BackupJobWizPage : public CResizePropertyPage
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

    explicit BackupJobWizPage(BackupJobWizardRequest& request, QWidget* parent = nullptr);

    const FieldWarning& LastWarning() const { return last_warning_; }
    QLabel* Banner() const { return banner_; }

protected:
    BackupJobWizardRequest& request() const { return request_; }
    void SetButtons(std::uint32_t flags);
    void WarnAtField(QWidget* control, const QString& title, const QString& text);
    void StoreWizardPlacement();

    void OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;

private:
    BackupJobWizardRequest& request_;
    QLabel* banner_;
    FieldWarning last_warning_;
};
