#pragma once
// Slows down pass-phrase guessing across connections: past a few failures
// allowed at once (a person who mistypes and types again at once is let in),
// every failed proof makes the next one for the same user name, and for the
// same peer address, wait longer (doubling from a first delay up to a
// longest one). A proof
// that arrives before its wait is over is refused without being checked, so
// reconnecting buys a guesser nothing.
//
// The table lives in memory and is bounded: a flood of made-up names or
// addresses cannot grow it past its limit. A full table first forgets
// entries whose wait ran out long ago, then the entry that waits least.
// One failure of a name or address is forgotten per longest delay of quiet
// after its wait, and the entry once all are: no schedule of guesses and
// rests beats one guess per longest delay once the free failures are spent.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace vc::office {

struct login_throttle_limits
{
    std::chrono::milliseconds first_delay{std::chrono::seconds(1)};
    std::chrono::milliseconds longest_delay{std::chrono::minutes(1)};
    // Entries kept for user names, and as many again for peer addresses.
    std::size_t tracked_limit = 4096;
    // Failures that cost no wait yet: for one name, and for one address
    // (which many users behind one router share).
    std::uint32_t free_user_failures = 3;
    std::uint32_t free_peer_failures = 10;
};

class office_login_throttle
{
public:
    using clock_type = std::chrono::steady_clock;
    using clock_function = std::function<clock_type::time_point()>;

    explicit office_login_throttle(login_throttle_limits limits = {}, clock_function now = clock_type::now);

    // How long the user's and the peer's next proof must still wait; zero
    // when it may be checked now.
    std::chrono::milliseconds wait_before(const std::string& user, const std::string& peer) const;
    // A proof that failed: both wait longer. Returns the wait that now holds.
    std::chrono::milliseconds failed(const std::string& user, const std::string& peer);
    // A proof that succeeded: the user's failures are forgotten (the peer's
    // stay: one address may guess for many names).
    void succeeded(const std::string& user);

    std::size_t tracked_users() const { return users_.size(); }
    std::size_t tracked_peers() const { return peers_.size(); }

private:
    struct entry
    {
        std::uint32_t failures = 0;
        clock_type::time_point not_before;
    };
    using table = std::map<std::string, entry>;

    std::chrono::milliseconds wait_in(const table& entries, const std::string& key,
                                      clock_type::time_point now) const;
    std::chrono::milliseconds fail_in(table& entries, const std::string& key, std::uint32_t free_failures,
                                      clock_type::time_point now);
    void make_room(table& entries, clock_type::time_point now);
    bool forgotten(const entry& e, clock_type::time_point now) const;

    login_throttle_limits limits_;
    clock_function now_;
    table users_;
    table peers_;
};

} // namespace vc::office
