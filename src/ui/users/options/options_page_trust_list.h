#pragma once
// The "Extensions" page: whether only files of safe extensions are opened,
// and the list of those extensions with their file types.
//
// Unticking the box while the stored setting is still on shows the policy's
// Trust List Warning first (the box stays unticked whatever its answer; a
// warning closed by the end of the session does nothing more). Add keeps the
// part after the last ".", lower-cased, and ignores an extension the list
// already holds in any case; a line break typed or pasted into the edit adds
// what stands before it. The list keeps the order entries were added in.
#include "ui/users/options/options_property_page.h"

class CszListCtrl;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vc::users {

class COptionsPageTrustList : public COptionsPropertyPage
{
    Q_OBJECT

public:
    COptionsPageTrustList(COptionsTabDlg& sheet, COptions& options);
    ~COptionsPageTrustList() override;

    void OnOK() override;

    void OnAdd();
    void OnRemove();
    // The File Type column of an extension.
    static QString FileTypeOf(const QString& extension);

protected:
    void FillControls() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTrustListToggled();
    void OnEditChanged();
    void EnableListControls();
    void AppendRow(const QString& extension);

    QCheckBox* enabled_;
    QLabel* add_label_;
    QLineEdit* add_text_;
    QPushButton* add_;
    QPushButton* remove_;
    CszListCtrl* list_;
};

} // namespace vc::users
