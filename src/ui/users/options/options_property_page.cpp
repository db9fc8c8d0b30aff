/*
 * Supplies the page base with its start-up sequence and change reporting, together with helpers
 * that create and read common controls. OnInitDialog brackets FillControls with the initialising
 * state, and ReportChange tests that state before it tells the sheet.
 */
#include "ui/users/options/options_property_page.h"

#include "ui/components/dialogs/control_commands.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/security/policy_editor/policy_editor_controls.h"
#include "ui/users/options/options_tab_dlg.h"

#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>

namespace vc::users {

COptionsPropertyPage::COptionsPropertyPage(const QString& caption, COptionsTabDlg& sheet, COptions& options)
    : SettingsPage(caption, kInitialisedEvent), sheet_(sheet), options_(options)
{}

void COptionsPropertyPage::OnInitDialog()
{
    BeginInitialising();
    FillControls();
    EndInitialisingLater();
}

// Passes on the first change only. Nothing in the class clears the flag again, so later edits end
// here.
void COptionsPropertyPage::ReportChange()
{
    if (IsInitialising() || change_reported_)
        return;
    change_reported_ = true;
    sheet_.MarkChanged();
}

void COptionsPropertyPage::ReportOnCommand(QWidget* control)
{
    OnControlCommand(control, this, [this] { ReportChange(); });
}

QComboBox* AddBalloonChoice(QWidget* parent, int id, const QRect& place)
{
    QComboBox* list = vc::security::AddDropList(parent, id, place);
    list->addItem(QStringLiteral("do not display notification balloons"), 0);
    list->addItem(QStringLiteral("display notification balloons and prompt when closed"), 1);
    list->addItem(QStringLiteral("display notification balloons"), 2);
    return list;
}

// findData gives -1 for an unknown value such as 7, and setting that index clears the selection.
// SelectedItemData then returns its fallback, so callers pass the stored value there to keep it.
void SelectItemData(QComboBox& list, std::uint32_t value)
{
    list.setCurrentIndex(list.findData(static_cast<int>(value)));
}

std::uint32_t SelectedItemData(const QComboBox& list, std::uint32_t fallback)
{
    const int index = list.currentIndex();
    return index < 0 ? fallback : static_cast<std::uint32_t>(list.itemData(index).toInt());
}

void SetControlIdAndName(QWidget* control, int id)
{
    SetControlId(control, id);
    control->setObjectName(QString::number(id));
}

QRadioButton* AddRadioButton(QWidget* parent, int id, const QString& text, const QRect& place)
{
    auto* button = new QRadioButton(text, parent);
    SetControlIdAndName(button, id);
    button->setGeometry(place);
    return button;
}

QSpinBox* AddNumberSpin(QWidget* parent, int id, int minimum, int maximum, const QRect& place)
{
    auto* spin = new QSpinBox(parent);
    // An up-down starts at 0, so setting a range from 1 moves it to 1 before the caller can
    // connect a signal.
    spin->setRange(minimum, maximum);
    SetControlIdAndName(spin, id);
    spin->setGeometry(place);
    return spin;
}

// A typed 0 and text without a number give the same result, so a caller must treat 0 as no valid
// entry: "30 min" reads as 30, empty text as 0.
int ReadDecimal(const QString& text)
{
    int value = 0;
    return vc::security::ReadLeadingNumber(text, value) ? value : 0;
}

} // namespace vc::users
