/*
 * Builds a small modal form with four check boxes and keeps them in step with four booleans that
 * belong to the caller. The constructor pairs each flag pointer with its box in ranges_, and the
 * two handlers then loop over those pairs: one copies flags into boxes, the other copies boxes
 * back into flags.
 */
#include "ui/shell/connect/connect_intranet_dlg.h"

#include "ui/components/dialogs/control_ids.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace vc::shell {

namespace {

// The id is set twice, through SetControlId and as the object name, so 1480 can also be found as
// the child named "1480".
QCheckBox* MakeBox(const QString& text, int id, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    SetControlId(box, id);
    box->setObjectName(QString::number(id));
    return box;
}

} // namespace

CConnectIntranetDlg::CConnectIntranetDlg(bool* use_10, bool* use_172_16, bool* use_192_168, bool* use_169_254,
                                         QWidget* parent)
    : Dialog(parent)
{
    setWindowTitle(QStringLiteral("Vellumcrest - Intranet Settings"));
    auto* group = new QGroupBox(QStringLiteral("Select Intranet IP Ranges"), this);
    auto* group_layout = new QVBoxLayout(group);
    // Flag and box must match here, since later code goes by index alone; the array order is also
    // the display order.
    ranges_[0] = {use_10, MakeBox(QStringLiteral("10.x.x.x"), kId10, group)};
    ranges_[1] = {use_172_16, MakeBox(QStringLiteral("172.16-31.x.x"), kId172, group)};
    ranges_[2] = {use_192_168, MakeBox(QStringLiteral("192.168.x.x"), kId192, group)};
    ranges_[3] = {use_169_254, MakeBox(QStringLiteral("169.254.x.x  (link-local)"), kId169, group)};
    for (const Range& range : ranges_)
        group_layout->addWidget(range.box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CConnectIntranetDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CConnectIntranetDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

// Dereferences all four pointers unchecked, so none may be null.
void CConnectIntranetDlg::OnInitDialog()
{
    for (const Range& range : ranges_)
        range.box->setChecked(*range.flag);
}

void CConnectIntranetDlg::OnOK()
{
    for (const Range& range : ranges_)
        *range.flag = range.box->isChecked();
    Dialog::OnOK();
}

} // namespace vc::shell
