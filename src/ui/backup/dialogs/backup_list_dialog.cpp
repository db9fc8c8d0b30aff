/*
 * Lays out a dialog of one captioned list, a banner and a column of buttons, and carries its
 * window placement and column widths from one showing to the next. The constructor places the
 * fixed controls; a derived constructor then sets the columns and may add buttons. The list is
 * filled only in OnInitDialog, where the virtual FillList reaches the derived class, as it could
 * not from this constructor. Each way of ending through OnOK or OnCancel stores the layout before
 * EndDialog.
 */
#include "ui/backup/dialogs/backup_list_dialog.h"

#include "ui/backup/dialogs/backup_banner.h"
#include "ui/backup/dialogs/backup_dialog_ids.h"
#include "ui/backup/dialogs/backup_dialog_requests.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/resize/window_placement.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <utility>

namespace {

constexpr int kListDialogWidth = 489;
constexpr int kListDialogHeight = 312;
constexpr int kSideButtonLeft = 394;
constexpr int kSideButtonWidth = 88;
constexpr int kSideButtonHeight = 24;

} // namespace

// The request is held by reference, so it must outlive the dialog. layout is moved from here,
// which is why the caption label reads layout_, a member declared and so initialised before it.
CBackupListDialog::CBackupListDialog(BackupReportRequest& request, QWidget* parent, Layout layout)
    : CResizeDialog(parent, kNoClipChildren | kNoTransparentGroups), RegisteredDialog(this, false),
      request_(request), layout_(std::move(layout)), banner_(AddBackupBanner(this, kListDialogWidth)),
      list_caption_(new QLabel(layout_.list_caption, this)), list_(new CszListCtrl(this))
{
    setWindowTitle(layout_.caption);
    PlaceBackupControl(list_caption_, kIdBackupListCaption, QRect(7, 66, 200, 16));
    // The list covers x 7 to 385 and y 84 to 304, which leaves 9 before the buttons at 394 and 8
    // below it.
    PlaceBackupControl(list_, layout_.list_id, QRect(7, 84, kSideButtonLeft - 16, kListDialogHeight - 92));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAllColumnsShowFocus(true);

    QPushButton* ok = AddSideButton(kIdCancel, QStringLiteral("OK"), 84);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnCancel(); });
    QPushButton* help = AddSideButton(kIdBackupHelp, QStringLiteral("Help"), 114);
    ConnectHelpButton(*help, request_.prompter, HelpTopic::Backup);
    resize(kListDialogWidth, kListDialogHeight);
}

QPushButton* CBackupListDialog::AddSideButton(int id, const QString& text, int top)
{
    auto* button = new QPushButton(text, this);
    // Without this, a focused side button would take over as the default from OK.
    button->setAutoDefault(false);
    PlaceBackupControl(button, id, QRect(kSideButtonLeft, top, kSideButtonWidth, kSideButtonHeight));
    // OnInitDialog anchors the buttons gathered here, so a button has to be added before then.
    side_buttons_.push_back(button);
    return button;
}

// The column count comes first because the header can only size sections that exist, and stretched
// must be one of them. Last-section stretching is off so that one column alone takes the spare
// width: with widths 50, 75, 125, 125 and column 1 stretched, the others use 300.
void CBackupListDialog::SetColumns(const QStringList& titles, const std::vector<int>& widths, int stretched)
{
    list_->setColumnCount(static_cast<int>(titles.size()));
    list_->setHeaderLabels(titles);
    QHeaderView& header = *list_->header();
    header.setStretchLastSection(false);
    for (int column = 0; column < static_cast<int>(widths.size()); ++column)
        header.resizeSection(column, widths[static_cast<std::size_t>(column)]);
    header.setSectionResizeMode(stretched, QHeaderView::Stretch);
}

void CBackupListDialog::OnInitDialog()
{
    CResizeDialog::OnInitDialog();
    setProperty("iconResource", kBackupReportIconResource);
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    setWindowTitle(layout_.caption + QStringLiteral(": ") + QString::fromStdString(request_.job_name));
    FillList();
    AddControl(list_caption_, {0, 0, 0, 0});
    AddControl(list_, {0, 0, 1, 1});
    for (QPushButton* button : side_buttons_)
        AddControl(button, {1, 0, 1, 0});
    AddControl(banner_, {0.5F, 0, 0.5F, 0});
    LoadPlacement(parentWidget() != nullptr ? parentWidget() : this, kDialogSettingsSection,
                  layout_.placement_entry);
    // Runs after the columns exist, so that stored widths can replace the starting ones.
    list_->LoadColumnWidths(kDialogSettingsSection, layout_.list_entry);
}

void CBackupListDialog::StoreLayout()
{
    SavePlacement(kDialogSettingsSection, layout_.placement_entry);
    list_->SaveColumnWidths(kDialogSettingsSection, layout_.list_entry);
}

void CBackupListDialog::OnOK()
{
    StoreLayout();
    EndDialog(kIdOk);
}

void CBackupListDialog::OnCancel()
{
    StoreLayout();
    EndDialog(kIdCancel);
}

void CBackupListDialog::paintEvent(QPaintEvent* event)
{
    // The band is painted first, so anything the base class paints comes over it.
    PaintBannerBand(*this, *banner_);
    CResizeDialog::paintEvent(event);
}
