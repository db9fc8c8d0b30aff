// The receipts the documents area asks for while no messages controller
// runs: refused, so that the caller drops the private-data change it meant
// to send with them and the versions stay owed.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/shell/ports/null_areas.h"

namespace vc::shell {

bool NullMessagesArea::SendReceipt(const QStringList& recipients, const QStringList&, const QStringList&,
                                   QWidget*, std::uint32_t owner_id)
{
    LogMessageFormat("NullMessagesArea::SendReceipt: no messages area, %lld receipt(s) of owner %u not sent",
                     static_cast<long long>(recipients.size()), owner_id);
    return false;
}

} // namespace vc::shell
