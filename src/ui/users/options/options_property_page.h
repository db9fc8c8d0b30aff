#pragma once
// The common base of the options dialog's pages. A page fills its controls
// from the options copy when it is first shown and writes them back only in
// its OnOK, which the sheet calls for the pages that were shown; a page never
// shown writes nothing.
//
// While the page initialises (from the start of OnInitDialog until the page
// has handled the event it posts to itself at the end) the notifications its
// filling raises are not changes. Afterwards any edit change, selection or
// click of a control the page reports counts, and the first one marks the
// sheet changed; buttons that only act (Test, Browse) report nothing.
//
// Leaving the page (a tab switch, or OK while it is current) needs Validate:
// a failed check shows a balloon at the offending control, which takes the
// focus, and keeps the page. Checks run in order and stop at the first
// failure.
//
// The initialisation and the warnings come from SettingsPage, as for the
// policy editor's page base (COfficeOptionsPropertyPage); the rest of that
// base stays apart on purpose: its pages write through wizard steps as well
// as OK, and count corrections of an outside policy as changes.
#include "ui/components/dialogs/settings_page.h"

#include <QEvent>
#include <QRect>
#include <QString>

#include <cstdint>

class COfficeOptions;
class COptions;
class QComboBox;
class QRadioButton;
class QSpinBox;

namespace vc::users {

class COptionsTabDlg;

class COptionsPropertyPage : public SettingsPage
{
    Q_OBJECT

public:
    // Posted by the page to itself at the end of OnInitDialog.
    static constexpr QEvent::Type kInitialisedEvent = static_cast<QEvent::Type>(QEvent::User + 1026);

    // Sheet and options outlive the page.
    COptionsPropertyPage(const QString& caption, COptionsTabDlg& sheet, COptions& options);

    // Checks the controls; the first problem is shown at its control.
    virtual bool Validate() { return true; }
    bool OnKillActive() override { return Validate(); }

    bool IsChangeReported() const { return change_reported_; }

protected:
    // Sets initialising, fills the controls, then posts the event that ends
    // the initialisation.
    void OnInitDialog() final;
    virtual void FillControls() = 0;

    // Tells the sheet of the page's first change (not while initialising).
    void ReportChange();
    // The control's edits, selections or clicks report a change.
    void ReportOnCommand(QWidget* control);

    COptionsTabDlg& OwnerSheet() const { return sheet_; }
    COptions& Options() const { return options_; }

private:
    COptionsTabDlg& sheet_;
    bool change_reported_ = false;
    COptions& options_;
};

// The notification-balloon choice: "do not display notification balloons"
// (0), "display notification balloons and prompt when closed" (1), "display
// notification balloons" (2).
QComboBox* AddBalloonChoice(QWidget* parent, int id, const QRect& place);
// Selects the item of the value; a value of none selects nothing.
void SelectItemData(QComboBox& list, std::uint32_t value);
// The data of the selected item, or the fallback when none is selected.
std::uint32_t SelectedItemData(const QComboBox& list, std::uint32_t fallback);

// The control's id, also as its object name.
void SetControlIdAndName(QWidget* control, int id);
QRadioButton* AddRadioButton(QWidget* parent, int id, const QString& text, const QRect& place);
// A number edit with its up-down: typed digits and the arrows stay within
// the range.
QSpinBox* AddNumberSpin(QWidget* parent, int id, int minimum, int maximum, const QRect& place);

// A decimal number edit as the pages read it: the leading digits, or 0 when
// the text does not start with one.
int ReadDecimal(const QString& text);

} // namespace vc::users
