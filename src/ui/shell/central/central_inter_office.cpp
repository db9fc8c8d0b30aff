// The central interface's side of the copy to and from another running
// client: it hands each call to the window's hand-over.
#include "ui/shell/central/central_interface.h"
#include "ui/shell/central/inter_office_handover.h"

namespace vc::shell {

void CentralInterface::ExportToOffice(bool all)
{
    if (inter_office_ != nullptr)
        inter_office_->ExportToOffice(all);
}

void CentralInterface::OnDropDocumentsOnWindow(const QPoint& screen_point)
{
    if (inter_office_ != nullptr)
        inter_office_->OnDropDocumentsOnWindow(screen_point);
}

bool CentralInterface::SendInterOfficeExport(std::int64_t peer, std::uint32_t mode)
{
    return inter_office_ != nullptr && inter_office_->SendInterOfficeExport(peer, mode);
}

bool CentralInterface::AcceptInterOfficeCopy(const QByteArray& package_folder)
{
    return inter_office_ != nullptr && inter_office_->AcceptInterOfficeCopy(package_folder);
}

} // namespace vc::shell
