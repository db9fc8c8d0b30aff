#pragma once
// Whether a whole object received from the office carries on from the copy
// this client stores: the office serves what users signed, but it could
// serve an older signed copy again (before a reader was taken off the share
// list, before a version existed). Audits are signed with their sequence
// numbers, so the stored trail tells what a newer copy must hold.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <memory>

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

// A whole copy that continues the stored one, seen as the change it makes:
// the stored copy to merge into and the received audits after the stored
// newest one, with the parts those audits touched. The rest of the copy
// counts for nothing: the office could pair the newest trail with parts of
// an older copy (a share list from before a reader was taken off, with its
// signature and its key wraps), all signed, and only an audit newer than
// the stored copy may change a part of it.
struct received_continuation
{
    // A clone of the stored copy; without its newest audit when the received
    // trail renews that audit in place, so that the renewal takes its place.
    std::unique_ptr<vellumcrest_object> base;
    // Without audits when the copy adds nothing to the stored one.
    std::unique_ptr<vellumcrest_object> change;
};

// The received copy must pass check_received_trail_continues_stored first.
// Refused, with the reason, for a copy that is not well formed or lacks a
// version that one of its new audits names.
vc::Status split_received_continuation(const vellumcrest_object& stored, const vellumcrest_object& received,
                                       received_continuation& out);

} // namespace vc::database
