#include "ui/backup/pane/backup_view.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/backup/pane/backup_list_view.h"

#include <QVBoxLayout>

namespace vc::backup {

CBackupView::CBackupView(QWidget* parent) : CBackupView(new CBackupListView, parent) {}

CBackupView::CBackupView(CBackupListView* list, QWidget* parent)
    : shell::CAreaListPane(*list, parent), list_(list)
{
    setObjectName(QStringLiteral("Backup Jobs"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    setFocusProxy(&list_->GetListCtrl());
}

CBackupView::~CBackupView() = default;

void CBackupView::InitializeView()
{
    list_->InitColumns();
}

void CBackupView::Initialize(BackupPaneHost* host)
{
    if (host == nullptr)
        VC_FATAL("CBackupView::Initialize");
    list_->SetHost(host);
    hide();
}

void CBackupView::ClearList()
{
    list_->EmptyList();
}

} // namespace vc::backup
