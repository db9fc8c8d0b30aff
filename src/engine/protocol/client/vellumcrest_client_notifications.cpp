// Notifications of the engine facade: delivery under the client lock, the
// hold-back queue while the user interface finishes its login work.
#include "engine/protocol/client/vellumcrest_client_core.h"

namespace {

// Bytes sent, bytes received and background progress carry totals: a newer
// one makes an older one worthless.
bool carries_totals(std::int32_t code)
{
    return code == 0x2e || code == 0x2f || code == 0x30;
}

} // namespace

void vellumcrest_client_core::deliver(std::int32_t code, std::int32_t a, std::int32_t b) const
{
    callbacks_.notification(code, callbacks_.user_data, a, b);
}

bool vellumcrest_client_core::coalesce_held(std::int32_t code, std::int32_t a, std::int32_t b)
{
    if (!carries_totals(code))
        return false;
    std::int64_t& index = held_total_index_[code - 0x2e];
    if (index < 0) {
        // The first of its code: appended by the caller, at this position.
        index = static_cast<std::int64_t>(blocked_notifications_.size());
        return false;
    }
    blocked_notifications_[static_cast<std::size_t>(index)].a = a;
    blocked_notifications_[static_cast<std::size_t>(index)].b = b;
    return true;
}

void vellumcrest_client_core::send_notification(std::int32_t code, std::int32_t a, std::int32_t b)
{
    CriticalSectionLock guard(&lock_);
    if (!notifications_blocked_) {
        deliver(code, a, b);
        return;
    }
    if (coalesce_held(code, a, b))
        return;
    if (blocked_notifications_.size() >= kMaximumBlockedNotifications) {
        if (carries_totals(code))
            held_total_index_[code - 0x2e] = -1;
        // The queue fills from outside (server notifications); the session
        // cannot go on without the events it would lose, the process can.
        if (!overflow_reported_) {
            overflow_reported_ = true;
            end_session("blocked message queue overflow");
        }
        return;
    }
    blocked_notifications_.push_back({code, a, b});
}

void vellumcrest_client_core::notify(std::int32_t code)
{
    send_notification(code, 0, 0);
}

void vellumcrest_client_core::notify(std::int32_t code, bool flag)
{
    send_notification(code, flag ? 1 : 0, 0);
}

void vellumcrest_client_core::notify(std::int32_t code, std::int32_t a)
{
    send_notification(code, a, 0);
}

void vellumcrest_client_core::notify(std::int32_t code, std::int32_t a, std::int32_t b)
{
    send_notification(code, a, b);
}

void vellumcrest_client_core::block_notifications()
{
    CriticalSectionLock guard(&lock_);
    notifications_blocked_ = true;
}

void vellumcrest_client_core::unblock_notifications()
{
    CriticalSectionLock guard(&lock_);
    flush_blocked_notifications();
    notifications_blocked_ = false;
}

void vellumcrest_client_core::flush_blocked_notifications()
{
    CriticalSectionLock guard(&lock_);
    // The count is read again on every step: a notification held back by the
    // callback itself is delivered in the same pass. A total raised meanwhile
    // is appended, never written into an entry already delivered.
    forget_held_totals();
    for (std::size_t i = 0; i < blocked_notifications_.size(); ++i) {
        const notification_message held = blocked_notifications_[i];
        deliver(held.code, held.a, held.b);
    }
    blocked_notifications_.clear();
    forget_held_totals();
    overflow_reported_ = false;
}

void vellumcrest_client_core::delete_blocked_notifications()
{
    CriticalSectionLock guard(&lock_);
    blocked_notifications_.clear();
    blocked_notifications_.shrink_to_fit();
    forget_held_totals();
    overflow_reported_ = false;
}

bool vellumcrest_client_core::are_notifications_blocked() const
{
    CriticalSectionLock guard(&lock_);
    return notifications_blocked_;
}

std::size_t vellumcrest_client_core::blocked_notification_count() const
{
    CriticalSectionLock guard(&lock_);
    return blocked_notifications_.size();
}

void vellumcrest_client_core::forget_held_totals()
{
    for (std::int64_t& index : held_total_index_)
        index = -1;
}
