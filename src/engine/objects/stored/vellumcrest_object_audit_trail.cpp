// The entries the actions add to an object's audit trail, and the renewals in
// place that both the acting client and every receiving client make.
#include "engine/objects/stored/vellumcrest_object_audit_trail.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <memory>

namespace vc::object_trail {

using action = vellumcrest_audit_action;

// The pointer is borrowed from the trail, which owns the entry, so it must not be used after
// write_audit has rewritten that entry.
const vellumcrest_object_audit* newest_audit(const vellumcrest_object& object)
{
    return object.audits().empty() ? nullptr : object.audits().back().get();
}

bool is_action(const vellumcrest_object_audit& audit, action wanted)
{
    return audit.get_action_code() == static_cast<std::uint32_t>(wanted);
}

bool newest_audit_is(const vellumcrest_object& object, action wanted)
{
    const vellumcrest_object_audit* newest = newest_audit(object);
    return newest != nullptr && is_action(*newest, wanted);
}

// The entry is built and signed apart from the trail and moved in only when complete. A rewrite
// takes a fresh sequence number too: with the newest entry at 7 and the counter at 8, the
// rewritten entry gets 8, the counter goes to 9, and no entry numbered 7 remains. That higher
// number is what lets get_change with base 7 pick up the renewal.
vellumcrest_object_audit& write_audit(vellumcrest_object& object, vellumcrest_crypto_manager& crypto,
                                      vellumcrest_user& user, action new_action, std::int32_t version_id,
                                      bool rewrite_newest, const vellumcrest_object_share_list_change* change)
{
    if (rewrite_newest && object.audits().empty())
        VC_FATAL("vellumcrest_object::write_audit");
    auto audit = rewrite_newest ? std::make_unique<vellumcrest_object_audit>(*object.audits().back())
                                : std::make_unique<vellumcrest_object_audit>();
    audit->set(new_action, user.get_username(), version_id, object.get_next_audit_sequence());
    object.set_next_audit_sequence(object.get_next_audit_sequence() + 1);
    if (change != nullptr)
        change->copy(audit->get_share_list_change());
    // Signing comes after the action, sequence number and share-list change are in place, so
    // nothing in the entry changes once it is signed.
    audit->sign(crypto, user);
    if (rewrite_newest)
        object.audits().back() = std::move(audit);
    else
        object.audits().push_back(std::move(audit));
    return *object.audits().back();
}

// An empty trail has nothing to renew, so the received audit then follows as a new entry.
bool renews_newest_audit(const vellumcrest_object& object, const vellumcrest_object_audit& received,
                         bool first)
{
    const vellumcrest_object_audit* newest = newest_audit(object);
    if (newest == nullptr)
        return false;
    const bool same_user = newest->get_username() == received.get_username();
    // Taking up a released lock does not depend on the user: another user's lock or unshare also
    // replaces the released_lock entry.
    if (first && (is_action(received, action::lock) || is_action(received, action::modify_unshare_list)) &&
        is_action(*newest, action::released_lock))
        return true;
    if (first && is_action(received, action::released_lock) && is_action(*newest, action::lock) && same_user)
        return true;
    // Uploads renew whether or not the audit is first in its change. If the newest entry is an
    // upload of version 3, the same user's next upload of version 3 replaces it, while an upload
    // of version 4 is appended.
    return is_action(received, action::upload_version) && is_action(*newest, action::upload_version) &&
           same_user && newest->get_version_id() == received.get_version_id();
}

} // namespace vc::object_trail
