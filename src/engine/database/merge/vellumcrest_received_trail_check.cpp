/*
 * Decides whether a whole received copy carries on from the stored one, and cuts such a copy down
 * to what it adds. The trail check walks both audit lists by position and answers only with a
 * status. The split comes second and relies on that answer: it clones the stored object as the
 * base and takes the later audits as the change. Both use the same comparison of signed values, so
 * an entry the check let through as renewed is the one the split takes off the base.
 */
#include "engine/database/merge/vellumcrest_received_trail_check.h"

#include "engine/objects/audits/vellumcrest_audit_action.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/stored/vellumcrest_object.h"

#include <algorithm>
#include <string>

namespace vc::database {

namespace {

using action = vellumcrest_audit_action;

bool is_action(const vellumcrest_object_audit& audit, action wanted)
{
    return audit.get_action_code() == static_cast<std::uint32_t>(wanted);
}

// The signed values of the entry; its time is the office's and its cached
// verification this client's own, so neither counts.
bool same_audit(const vellumcrest_object_audit& a, const vellumcrest_object_audit& b)
{
    const vellumcrest_digital_signature& sa = a.get_signature();
    const vellumcrest_digital_signature& sb = b.get_signature();
    // The sizes are compared before the bytes, because std::equal is given only the start of the
    // second buffer and would read past a shorter one.
    return a.get_sequence_number() == b.get_sequence_number() && a.get_action_code() == b.get_action_code() &&
           a.get_username() == b.get_username() && a.get_version_id() == b.get_version_id() &&
           sa.signer_user_name == sb.signer_user_name && sa.key_index == sb.key_index && sa.time == sb.time &&
           sa.signature.GetSize() == sb.signature.GetSize() &&
           std::equal(sa.signature.GetData(), sa.signature.GetData() + sa.signature.GetSize(),
                      sb.signature.GetData());
}

bool is_lock_entry(const vellumcrest_object_audit& audit)
{
    return is_action(audit, action::lock) || is_action(audit, action::released_lock);
}

// Whether a later entry at the place of the stored newest one may be that
// entry renewed in place, perhaps several times over: a lock released and
// taken up again (or left by an unshare), an upload continued by its
// uploader.
bool may_renew(const vellumcrest_object_audit& stored, const vellumcrest_object_audit& later)
{
    // An entry with the same number but other signed values is a different history, not a renewal,
    // so the number must be strictly higher.
    if (later.get_sequence_number() <= stored.get_sequence_number())
        return false;
    // A stored lock 5 may come back as a released lock 6 or a lock 7, by whichever user; an upload
    // must keep both its user and its version.
    if (is_lock_entry(stored))
        return is_lock_entry(later) || is_action(later, action::modify_unshare_list);
    return is_action(stored, action::upload_version) && is_action(later, action::upload_version) &&
           later.get_username() == stored.get_username() && later.get_version_id() == stored.get_version_id();
}

bool names_version(const vellumcrest_object_audit& audit)
{
    return is_action(audit, action::create_version) || is_action(audit, action::upload_version) ||
           is_action(audit, action::modify_version_metadata);
}

std::string numbered(const vellumcrest_object_audit& audit)
{
    return "audit " + std::to_string(audit.get_sequence_number());
}

} // namespace

vc::Status check_received_trail_continues_stored(const vellumcrest_object& stored,
                                                 const vellumcrest_object& received)
{
    const auto& kept = stored.audits();
    const auto& trail = received.audits();
    // With no stored trail there is nothing to contradict, so even an empty received trail passes.
    // The return also keeps front() and size() - 1 below valid.
    if (kept.empty())
        return vc::Status::ok();
    if (trail.empty())
        return vc::Status::refused("a copy without a trail replaces a stored one");
    // The first entry can never be renewed. When it is the only stored one, newest is 0 and this
    // comparison settles it.
    if (!same_audit(*kept.front(), *trail.front()))
        return vc::Status::refused("not the Create of the stored copy");
    const std::size_t newest = kept.size() - 1;
    // The length test makes each index up to newest valid in the received trail. The number test
    // catches a copy of equal length that ends earlier: stored 1, 2, 5 against received 1, 2, 4 is
    // refused.
    if (trail.size() < kept.size() ||
        trail.back()->get_sequence_number() < kept.back()->get_sequence_number())
        return vc::Status::refused("older than the stored copy, which reaches " + numbered(*kept.back()));
    for (std::size_t i = 1; i < newest; ++i)
        if (!same_audit(*kept[i], *trail[i]))
            return vc::Status::refused("the trail lacks " + numbered(*kept[i]) + " of the stored copy");
    // Only the newest stored entry may differ, and only as a renewal; the loop above holds the
    // ones before it to an exact match.
    if (newest > 0 && !same_audit(*kept[newest], *trail[newest]) && !may_renew(*kept[newest], *trail[newest]))
        return vc::Status::refused("the trail lacks " + numbered(*kept[newest]) + " of the stored copy");
    return vc::Status::ok();
}

vc::Status split_received_continuation(const vellumcrest_object& stored, const vellumcrest_object& received,
                                       received_continuation& out)
{
    // Cleared first, so a refusal below leaves both base and change null.
    out = received_continuation{};
    // get_change trusts the object it reads: every version an audit names
    // is there or rolled back.
    if (vc::Status status = received.check_well_formed(); !status)
        return vc::Status::refused("not well formed: " + status.reason());
    const auto& kept = stored.audits();
    // Read before the base may lose its newest audit, so the change still starts after the stored
    // newest number. An empty trail gives 0.
    const std::uint32_t base_sequence = kept.empty() ? 0 : kept.back()->get_sequence_number();
    for (const auto& audit : received.audits()) {
        if (audit->get_sequence_number() <= base_sequence || !names_version(*audit))
            continue;
        const auto version_id = static_cast<std::uint32_t>(audit->get_version_id());
        // A version named by a new audit must be present in the copy or rolled back by it; audits
        // the stored copy already covers are not looked up.
        if (received.fetch_version(version_id, nullptr, true) == nullptr &&
            !received.is_version_rolled_back(version_id))
            return vc::Status::refused("missing version " + std::to_string(version_id) + " of " +
                                       numbered(*audit));
    }
    out.base = stored.clone();
    if (!kept.empty()) {
        const std::size_t newest = kept.size() - 1;
        // Stored 1, 2, 5 and received 1, 2, 7 differ at index 2, so 5 leaves the base and the
        // change after 5 brings 7 in its place. Without the pop the merged trail would start from
        // both the old entry and its renewal.
        if (newest < received.audits().size() && !same_audit(*kept[newest], *received.audits()[newest]))
            out.base->audits().pop_back();
    }
    out.change = received.get_change(base_sequence);
    return vc::Status::ok();
}

} // namespace vc::database
