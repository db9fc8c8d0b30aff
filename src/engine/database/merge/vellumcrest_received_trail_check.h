#pragma once
// Whether a whole object received from the office carries on from the copy
// this client stores: the office serves what users signed, but it could
// serve an older signed copy again (before a reader was taken off the share
// list, before a version existed). Audits are signed with their sequence
// numbers, so the stored trail tells what a newer copy must hold.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

class vellumcrest_object;

namespace vc::database {

// Ok when the received trail holds every audit of the stored trail at its
// place (same sequence number, author, action, version and signature), the
// stored newest entry either itself or renewed in place by a later one (a
// released lock taken up again, an upload continued): then the received copy
// is the stored one or a newer one. Refused, with the reason, for a copy that
// goes back, leaves an audit out, or has another Create.
vc::Status check_received_trail_continues_stored(const vellumcrest_object& stored,
                                                 const vellumcrest_object& received);

} // namespace vc::database
