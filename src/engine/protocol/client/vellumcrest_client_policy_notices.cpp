// Security policy notices kept for the user interface until it takes them,
// across the end of the session they arose in.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/client/vellumcrest_client_core.h"

#include <cstdint>
#include <limits>
#include <utility>

void vellumcrest_client_core::keep_office_policy_notice(vellumcrest_office_policy_notice notice)
{
    CriticalSectionLock guard(&lock_);
    // Room is made before the insert, so the new notice is kept even when the store is full.
    if (policy_notices_.size() >= kMaximumKeptPolicyNotices) {
        LogMessage(
            "vellumcrest_client::keep_office_policy_notice: too many notices untaken, the oldest, about " +
            policy_notices_.begin()->second.signer_user_name + ", is dropped");
        policy_notices_.erase(policy_notices_.begin());
    }
    const std::int32_t id = policy_notice_counter_;
    // Ids start again at 0 after 2147483647, so the step never makes one negative.
    policy_notice_counter_ =
        policy_notice_counter_ == std::numeric_limits<std::int32_t>::max() ? 0 : policy_notice_counter_ + 1;
    // Read before the move below, which leaves notice without dependable contents. The notice is
    // stored before notify names its id.
    const std::int32_t reasons = notice.reasons;
    policy_notices_[id] = std::move(notice);
    notify(kOfficePolicyNoticeCode, reasons, id);
}

// No ready session is needed. False means the id is not kept, for instance because it was taken or
// dropped for room.
bool vellumcrest_client_core::take_office_policy_notice(std::int32_t id,
                                                        vellumcrest_office_policy_notice& out)
{
    CriticalSectionLock guard(&lock_);
    const auto found = policy_notices_.find(id);
    if (found == policy_notices_.end())
        return false;
    out = std::move(found->second);
    policy_notices_.erase(found);
    return true;
}

// Posts the same ids again and removes nothing. If an id reaches the user interface twice, the
// second take answers false.
void vellumcrest_client_core::repost_office_policy_notices()
{
    CriticalSectionLock guard(&lock_);
    for (const auto& [id, notice] : policy_notices_)
        notify(kOfficePolicyNoticeCode, notice.reasons, id);
}

std::size_t vellumcrest_client_core::kept_office_policy_notice_count() const
{
    CriticalSectionLock guard(&lock_);
    return policy_notices_.size();
}
