// The audit trail of a stored object: lock state, what a change does, and the
// counters and times the engine sets on changes.
#include "engine/objects/stored/vellumcrest_object.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/stored/vellumcrest_object_audit_trail.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <algorithm>
#include <initializer_list>

namespace {

using action = vellumcrest_audit_action;

using vc::object_trail::is_action;

// True as soon as one entry carries one of the wanted actions; an empty trail gives false.
bool any_audit_is(const vellumcrest_object::audits_type& audits, std::initializer_list<action> wanted)
{
    return std::any_of(audits.begin(), audits.end(), [&](const auto& audit) {
        return std::any_of(wanted.begin(), wanted.end(), [&](action a) { return is_action(*audit, a); });
    });
}

// The kModify bit of each action code a change may hold; 0 for the others.
std::uint32_t modify_flag_of(std::uint32_t action_code)
{
    // There is no default case, so a code outside the enumeration falls through to the final 0, as
    // create does.
    switch (static_cast<action>(action_code)) {
    case action::lock:
        return vellumcrest_object::kModifyLock;
    case action::unlock:
    // Both ways of giving up a lock share one bit, so the flags alone cannot tell them apart.
    case action::released_lock:
        return vellumcrest_object::kModifyUnlock;
    case action::override_lock:
        return vellumcrest_object::kModifyOverrideLock;
    case action::modify_metadata:
        return vellumcrest_object::kModifyMetadata;
    case action::modify_share_list:
        return vellumcrest_object::kModifyShareList;
    case action::modify_unshare_list:
        return vellumcrest_object::kModifyUnshareList;
    case action::create_version:
        return vellumcrest_object::kModifyCreateVersion;
    case action::upload_version:
        return vellumcrest_object::kModifyUploadVersion;
    case action::modify_version_metadata:
        return vellumcrest_object::kModifyVersionMetadata;
    case action::rollback_version:
        return vellumcrest_object::kModifyRollbackVersion;
    case action::create:
        break;
    }
    return 0;
}

} // namespace

// Walks from the newest entry back, and the first lock, unlock or override_lock met decides. Other
// actions are passed over: with a lock by one user followed by modify_metadata, the lock still
// counts and that user's name and time are returned. With no deciding entry the object is
// unlocked.
bool vellumcrest_object::get_lock_state(std::string& lock_user_name, std::int64_t& lock_time,
                                        std::uint64_t& lock_token) const
{
    // The token is handed out whatever the result, while name and time stay empty and 0 unless a
    // lock is found.
    lock_token = lock_token_;
    lock_user_name.clear();
    lock_time = 0;
    for (auto audit = audits_.rbegin(); audit != audits_.rend(); ++audit) {
        if (is_action(**audit, action::unlock) || is_action(**audit, action::override_lock))
            return false;
        if (is_action(**audit, action::lock)) {
            lock_user_name = (*audit)->get_username();
            lock_time = (*audit)->get_time();
            return true;
        }
    }
    return false;
}

// Repeated actions set the same bit once, and an empty trail gives 0. A create entry has no bit
// and ends in VC_FATAL, so callers must not ask this of a change that creates the object.
std::uint32_t vellumcrest_object::get_modify_flags() const
{
    std::uint32_t flags = 0;
    for (const auto& audit : audits_) {
        const std::uint32_t flag = modify_flag_of(audit->get_action_code());
        if (flag == 0)
            VC_FATAL("vellumcrest_object::get_modify_flags");
        flags |= flag;
    }
    return flags;
}

// Create counts as well, since get_change copies the header parts for it just as for
// modify_metadata.
bool vellumcrest_object::audits_change_metadata() const
{
    return any_audit_is(audits_, {action::create, action::modify_metadata});
}

bool vellumcrest_object::audits_change_share_list() const
{
    return any_audit_is(audits_, {action::create, action::modify_share_list, action::modify_unshare_list});
}

bool vellumcrest_object::audits_override_lock() const
{
    return any_audit_is(audits_, {action::override_lock});
}

// Gives all entries the same time; for a lock entry this is the time get_lock_state reports.
void vellumcrest_object::set_audit_timestamps(std::int64_t time)
{
    for (const auto& audit : audits_)
        audit->set_time(time);
}

// Moves a whole change up by one place in the numbering: entries 8 and 9 with the counter at 10
// become 9 and 10 with the counter at 11. Gaps between entries and the distance to the counter
// stay the same.
void vellumcrest_object::bump_audit_counters(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer)
{
    for (const auto& audit : audits_) {
        // The entry is signed again below with the signer's keys, so it has to name that same
        // user.
        VC_CHECK(audit->get_username() == signer.get_username(), "vellumcrest_object::bump_audit_counters");
        audit->set_sequence_number(audit->get_sequence_number() + 1);
        // The signature is renewed after the number is changed, so that it is made over the new
        // number.
        audit->sign(crypto, signer);
    }
    ++next_audit_sequence_;
}
