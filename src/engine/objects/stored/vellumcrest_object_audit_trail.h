#pragma once
// How the actions write the audit trail of a stored object and how a merge
// reproduces what they wrote: the newest entry, and the entry that one
// action adds, or rewrites in the few cases where an entry is renewed in
// place (a released lock taken up again, an upload continued by the same
// user). Internal to the stored-object code.
#include "engine/objects/stored/vellumcrest_object.h"

#include <cstdint>

namespace vc::object_trail {

// The newest entry; null for an empty trail.
const vellumcrest_object_audit* newest_audit(const vellumcrest_object& object);
bool is_action(const vellumcrest_object_audit& audit, vellumcrest_audit_action action);
bool newest_audit_is(const vellumcrest_object& object, vellumcrest_audit_action action);

// A new entry for the action by the user, numbered from the object's audit
// counter (which rises by one), carrying the share-list change when given,
// signed by the user; appended, or written over the newest entry when
// rewrite_newest is set (the trail must then not be empty).
vellumcrest_object_audit& write_audit(vellumcrest_object& object, vellumcrest_crypto_manager& crypto,
                                      vellumcrest_user& user, vellumcrest_audit_action action,
                                      std::int32_t version_id, bool rewrite_newest,
                                      const vellumcrest_object_share_list_change* change = nullptr);

// Whether a received audit takes the place of the trail's newest entry
// instead of following it: the in-place renewals the actions make, seen from
// the receiving side. first tells whether the audit is the first one of its
// change.
bool renews_newest_audit(const vellumcrest_object& object, const vellumcrest_object_audit& received,
                         bool first);

} // namespace vc::object_trail
