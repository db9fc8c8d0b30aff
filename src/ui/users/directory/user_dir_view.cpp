#include "ui/users/directory/user_dir_view.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/users/directory/user_dir_list_view.h"

#include <QVBoxLayout>

namespace vc::users {

CUserDirView::CUserDirView(QWidget* parent) : CUserDirView(new CUserDirListView, parent) {}

CUserDirView::CUserDirView(CUserDirListView* list, QWidget* parent)
    : shell::CAreaListPane(*list, parent), list_(list)
{
    setObjectName(QStringLiteral("Users"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    setFocusProxy(&list_->GetListCtrl());
}

CUserDirView::~CUserDirView() = default;

void CUserDirView::InitializeView()
{
    list_->InitColumns();
}

void CUserDirView::Initialize(UserDirPaneHost* host)
{
    if (host == nullptr)
        VC_FATAL("CUserDirView::Initialize");
    list_->SetHost(host);
    hide();
}

void CUserDirView::ClearList()
{
    list_->ClearUserRows();
}

} // namespace vc::users
