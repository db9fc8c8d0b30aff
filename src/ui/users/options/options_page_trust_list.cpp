/*
 * Edits a list of file extensions and the switch that puts it in force. The rows of the list
 * widget are the working copy: FillControls creates them from the options, OnAdd and OnRemove
 * change them, and OnOK reads the first column back. Text reaches OnAdd by three routes, the
 * button, the Enter key caught in eventFilter and a line break found in OnEditChanged, so the
 * normalising and the duplicate check are kept there.
 */
#include "ui/users/options/options_page_trust_list.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/shell/file_types.h"
#include "ui/components/warnings/warning_dlg_no_hide.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/policy_editor/policy_editor_controls.h"
#include "ui/shell/options/text_fold.h"
#include "ui/shell/options/user_options.h"
#include "ui/users/options/options_ids.h"
#include "ui/users/options/options_tab_dlg.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <string>
#include <vector>

namespace vc::users {

COptionsPageTrustList::COptionsPageTrustList(COptionsTabDlg& sheet, COptions& options)
    : COptionsPropertyPage(QString::fromLatin1(kExtensionsTab), sheet, options)
{
    using namespace vc::security;
    enabled_ = AddCheckBox(this, kIdTrustListEnabled, QStringLiteral("&Open safe extensions only"),
                           QRect(10, 6, 405, 22));
    add_label_ = AddCaption(this, QStringLiteral("Add safe extension:"), QRect(10, 36, 130, 22));
    add_text_ = new QLineEdit(this);
    add_text_->setGeometry(145, 36, 170, 22);
    SetControlIdAndName(add_text_, kIdAddExtensionText);
    add_ = AddButton(this, kIdAddExtension, QStringLiteral("&Add"), QRect(325, 35, 90, 24));
    list_ = AddReportList(this, kIdExtensionList, QRect(10, 66, 405, 240));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    remove_ = AddButton(this, kIdRemoveExtension, QStringLiteral("&Remove"), QRect(325, 312, 90, 24));
    resize(425, 344);
    const int shares[] = {1, 2};
    SetShareColumns(*list_, {QStringLiteral("Extension"), QStringLiteral("File Type")}, shares, 3);

    // Using clicked keeps the warning in OnTrustListToggled from appearing when FillControls sets
    // the box.
    connect(enabled_, &QCheckBox::clicked, this, &COptionsPageTrustList::OnTrustListToggled);
    connect(add_, &QPushButton::clicked, this, &COptionsPageTrustList::OnAdd);
    connect(remove_, &QPushButton::clicked, this, &COptionsPageTrustList::OnRemove);
    connect(add_text_, &QLineEdit::textChanged, this, &COptionsPageTrustList::OnEditChanged);
    // Enter in the edit adds the extension instead of closing the sheet.
    add_text_->installEventFilter(this);
}

COptionsPageTrustList::~COptionsPageTrustList() = default;

// Falls back to a made-up name when no type name is found or the name is empty, so "xyz" becomes
// "XYZ File".
QString COptionsPageTrustList::FileTypeOf(const QString& extension)
{
    QString name;
    if (GetFileTypeName(extension, name) && !name.isEmpty())
        return name;
    return extension.toUpper() + QStringLiteral(" File");
}

void COptionsPageTrustList::FillControls()
{
    enabled_->setChecked(Options().Items().trusted_types_only);
    // Has to be called here because setChecked does not raise clicked, so the toggle handler does
    // not run.
    EnableListControls();
    for (const std::string& extension : Options().Items().trust_list)
        AppendRow(QString::fromStdString(extension));
}

void COptionsPageTrustList::AppendRow(const QString& extension)
{
    // The tree owns the new item. The text of column 0 is also the data that OnAdd compares and
    // OnOK saves, so it must remain the bare extension.
    new QTreeWidgetItem(list_, {extension, FileTypeOf(extension)});
}

void COptionsPageTrustList::EnableListControls()
{
    const bool enabled = enabled_->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{add_label_, add_text_, add_, list_, remove_})
        control->setEnabled(enabled);
}

void COptionsPageTrustList::OnTrustListToggled()
{
    // By the time clicked arrives the box already has its new state. The comparison uses the
    // stored setting, so ticking and unticking a box that was stored as off shows no warning.
    if (!enabled_->isChecked() && Options().Items().trusted_types_only) {
        CWarningDlgNoHide warning(kTrustListWarning, &OwnerSheet().Policy(), this);
        if (warning.DoModal() == kKilledResult)
            return;
    }
    EnableListControls();
    ReportChange();
}

// Splits pasted text into entries by calling itself through textChanged, once or more for each
// line break. For "doc\r\nxls" it adds "doc" and puts back the rest; the nested call finds the
// line feed at position 0, adds nothing for the empty part and leaves "xls" in the edit.
void COptionsPageTrustList::OnEditChanged()
{
    const QString text = add_text_->text();
    const qsizetype line_break = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (line_break < 0)
        return;
    // OnAdd reads the edit, so the part before the break has to be put there first. The local copy
    // in text keeps the remainder when OnAdd clears the edit.
    add_text_->setText(text.left(line_break));
    OnAdd();
    // What followed the line break stays for the next entry.
    add_text_->setText(text.mid(line_break + 1));
}

// Takes the entry from the edit: "archive.TAR.GZ" becomes "gz", while "report." leaves nothing and
// is dropped. The edit is cleared and keeps the focus in every case, so a rejected entry also
// disappears.
void COptionsPageTrustList::OnAdd()
{
    QString extension = add_text_->text();
    add_text_->setFocus();
    const qsizetype dot = extension.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        extension = extension.mid(dot + 1);
    const std::string folded = LowerCase(extension.toStdString());
    add_text_->clear();
    if (folded.empty())
        return;
    // The comparison ignores case because rows loaded from the options are shown as stored and
    // need not be lower case.
    for (int row = 0; row < list_->topLevelItemCount(); ++row)
        if (EqualWithoutCase(list_->topLevelItem(row)->text(0).toStdString(), folded))
            return;
    AppendRow(QString::fromStdString(folded));
    ReportChange();
}

void COptionsPageTrustList::OnRemove()
{
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    // Deleting the item also takes it out of the tree. One press removes a single row, the first
    // of the selection.
    delete selected.front();
    ReportChange();
}

bool COptionsPageTrustList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == add_text_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OnAdd();
            // Returning true consumes the key, so it does not travel on to the dialog, where Enter
            // would press the default button.
            return true;
        }
    }
    return COptionsPropertyPage::eventFilter(watched, event);
}

// Saves the rows even when the box is unticked, so the list survives while it is switched off.
void COptionsPageTrustList::OnOK()
{
    COptions& options = Options();
    options.SetItem(&COptions::StoredItems::trusted_types_only, enabled_->isChecked());
    std::vector<std::string> extensions;
    for (int row = 0; row < list_->topLevelItemCount(); ++row)
        extensions.push_back(list_->topLevelItem(row)->text(0).toStdString());
    options.SetTrustList(extensions);
}

} // namespace vc::users
