#pragma once
// What the backup report dialog and its details dialog share: the banner
// with its black band, a caption over one list that keeps one column
// stretched to its width, OK (which carries the Cancel id, as the lists only
// show) and Help, the big icon and the placement and column widths kept
// under the dialog's "Dialog Settings" entries. OK, Cancel, Escape and the
// window's close button all store them and end the dialog.
#include "ui/components/popups/registered_popup.h"
#include "ui/components/resize/resize_dialog.h"

#include <QString>
#include <QStringList>

#include <vector>

class CszListCtrl;
class QLabel;
class QPushButton;
struct BackupReportRequest;

class CBackupListDialog : public CResizeDialog, public RegisteredDialog
{
    Q_OBJECT

public:
    struct Layout
    {
        QString caption;
        QString list_caption;
        int list_id = 0;
        QString placement_entry;
        QString list_entry;
    };

    CBackupListDialog(BackupReportRequest& request, QWidget* parent, Layout layout);

    CszListCtrl& List() const { return *list_; }
    QLabel* Banner() const { return banner_; }

protected:
    BackupReportRequest& request() const { return request_; }
    // The columns with their starting widths; the stretched one takes what
    // the others leave of the list's width.
    void SetColumns(const QStringList& titles, const std::vector<int>& widths, int stretched);
    // A button of the right-hand column, below OK and Help.
    QPushButton* AddSideButton(int id, const QString& text, int top);

    // Fills the list; runs before the placement and the widths are restored.
    virtual void FillList() = 0;

    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void StoreLayout();

    BackupReportRequest& request_;
    Layout layout_;
    QLabel* banner_;
    QLabel* list_caption_;
    CszListCtrl* list_;
    std::vector<QPushButton*> side_buttons_;
};
