/*
 * Keeps failed proofs in two maps, one by user name and one by peer address, where an entry holds
 * a failure count and the time until which the next proof must wait. The caller asks wait_before
 * first and reports the outcome through failed or succeeded. wait_before changes nothing; failed
 * lets old failures lapse, counts the new one and sets the next wait in fail_in.
 */
#include "server/session/office_login_throttle.h"

#include "engine/objects/users/vellumcrest_user_name_rules.h"

#include <algorithm>
#include <string_view>

namespace vc::office {

office_login_throttle::office_login_throttle(login_throttle_limits limits, clock_function now)
    : limits_(limits), now_(std::move(now))
{}

bool office_login_throttle::forgotten(const entry& e, clock_type::time_point now) const
{
    // The time to forget grows with the count: 4 failures and a longest delay of one minute lapse
    // 4 minutes after not_before.
    return now >= e.not_before + limits_.longest_delay * e.failures;
}

namespace {

bool could_be_user_name(std::string_view name)
{
    return !name.empty() && name.size() <= vc::users::kMaxUserNameBytes && vc::users::is_valid_utf8(name) &&
           !vc::users::contains_control_character(name) &&
           !vc::users::contains_invalid_user_name_character(name);
}

} // namespace

std::chrono::milliseconds office_login_throttle::wait_in(const table& entries, const std::string& key,
                                                         clock_type::time_point now) const
{
    const auto found = entries.find(key);
    if (found == entries.end() || now >= found->second.not_before)
        return std::chrono::milliseconds(0);
    // Rounded up, since a remainder of 0.3 ms cut down to zero would read as leave to check the
    // proof now.
    return std::chrono::ceil<std::chrono::milliseconds>(found->second.not_before - now);
}

std::chrono::milliseconds office_login_throttle::wait_before(const std::string& user,
                                                             const std::string& peer) const
{
    const clock_type::time_point now = now_();
    return std::max(wait_in(users_, user, now), wait_in(peers_, peer, now));
}

void office_login_throttle::make_room(table& entries, clock_type::time_point now)
{
    if (entries.size() < limits_.tracked_limit)
        return;
    for (auto it = entries.begin(); it != entries.end();)
        it = forgotten(it->second, now) ? entries.erase(it) : std::next(it);
    // If the sweep freed no place, the entry with the earliest not_before goes, until one more
    // fits under the limit.
    while (!entries.empty() && entries.size() >= limits_.tracked_limit)
        entries.erase(std::min_element(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.second.not_before < b.second.not_before;
        }));
}

std::chrono::milliseconds office_login_throttle::fail_in(table& entries, const std::string& key,
                                                         std::uint32_t free_failures,
                                                         clock_type::time_point now)
{
    auto found = entries.find(key);
    if (found != entries.end() && forgotten(found->second, now)) {
        entries.erase(found);
        found = entries.end();
    } else if (found != entries.end() && now > found->second.not_before) {
        // One failure is forgotten per longest delay of quiet after the wait,
        // never the whole count at once: a rest buys at most the guesses the
        // longest delay would have allowed in it.
        const auto quiet = (now - found->second.not_before) / limits_.longest_delay;
        // forgotten() was false, so quiet is smaller than failures and the unsigned count cannot
        // wrap: 5 failures after 2.5 longest delays become 3.
        found->second.failures -= static_cast<std::uint32_t>(quiet);
    }
    if (found == entries.end()) {
        make_room(entries, now);
        found = entries.emplace(key, entry{}).first;
    }
    entry& e = found->second;
    ++e.failures;
    if (e.failures <= free_failures) {
        // Set even when no wait is due, because forgetting is measured from this time.
        e.not_before = now;
        return std::chrono::milliseconds(0);
    }
    std::chrono::milliseconds delay = limits_.first_delay;
    // With 3 free failures and delays from 1 s to 60 s, failure 4 waits 1 s, failure 5 waits 2 s,
    // failure 9 waits 32 s, and failure 10 reaches 64 s, which is cut to 60 s. Stopping at the
    // longest delay also keeps a large count from overflowing the doubling.
    for (std::uint32_t i = free_failures + 1; i < e.failures && delay < limits_.longest_delay; ++i)
        delay *= 2;
    delay = std::min(delay, limits_.longest_delay);
    e.not_before = now + delay;
    return delay;
}

std::chrono::milliseconds office_login_throttle::failed(const std::string& user, const std::string& peer)
{
    const clock_type::time_point now = now_();
    const std::chrono::milliseconds peer_wait = fail_in(peers_, peer, limits_.free_peer_failures, now);
    // A name no user can have needs no wait of its own (no proof for it
    // ever succeeds) and would let peers fill the table with long keys:
    // only its address counts the failure.
    if (!could_be_user_name(user))
        return peer_wait;
    return std::max(fail_in(users_, user, limits_.free_user_failures, now), peer_wait);
}

void office_login_throttle::succeeded(const std::string& user)
{
    users_.erase(user);
}

} // namespace vc::office
