/*
 * Keeps a running record of a transport client's hook calls under one mutex, so that a test thread
 * can read it while the event thread writes it. The hooks go through update(), which changes the
 * record and then wakes the waiters, and the waits check their condition against that same record.
 * Counts and messages only grow for the life of the object, across reconnects too, so a test that
 * reuses a client has to wait for a higher count.
 */
#pragma once
// A client that records what its hooks were told, for tests that wait for the
// event thread. Every wait gives up after a time-out and reports false.
#include "engine/protocol/transport/vellumcrest_transport_client.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace vc::test {

struct client_record
{
    int connects = 0;
    int connect_failures = 0;
    int disconnects = 0;
    // Holds the flag of the latest disconnect and means nothing while disconnects is 0.
    bool remote = false;
    int idle_calls = 0;
    std::uint64_t total_sent = 0;
    std::uint64_t total_received = 0;
    std::vector<std::vector<std::uint8_t>> messages;
};

class recording_client : public client
{
public:
    ~recording_client() override
    {
        // The thread calls our hooks: end it while they still exist.
        close();
    }

    client_record snapshot()
    {
        std::lock_guard lock(mutex_);
        return record_;
    }

    // `done` runs with mutex_ held, once before any waiting and again after each wake-up, so it
    // must not call snapshot() or another wait on this client: the mutex is not recursive.
    bool wait_until(const std::function<bool(const client_record&)>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return done(record_); });
    }
    bool wait_for_disconnect()
    {
        return wait_until([](const client_record& r) { return r.disconnects > 0; });
    }
    bool wait_for_messages(std::size_t count)
    {
        return wait_until([count](const client_record& r) { return r.messages.size() >= count; });
    }

    void on_client_connect() override
    {
        update([](client_record& r) { ++r.connects; });
    }
    void on_client_connect_failed() override
    {
        update([](client_record& r) { ++r.connect_failures; });
    }
    void on_client_disconnect(bool remote) override
    {
        update([remote](client_record& r) {
            ++r.disconnects;
            r.remote = remote;
        });
    }
    void on_client_message(const std::uint8_t* bytes, std::uint32_t length) override
    {
        update([&](client_record& r) { r.messages.emplace_back(bytes, bytes + length); });
    }
    void on_client_total_bytes_sent(std::uint64_t total, std::int32_t) override
    {
        update([total](client_record& r) { r.total_sent = total; });
    }
    void on_client_total_bytes_received(std::uint64_t total, std::int32_t) override
    {
        update([total](client_record& r) { r.total_received = total; });
    }
    void on_client_idle() override
    {
        update([](client_record& r) { ++r.idle_calls; });
    }

private:
    void update(const std::function<void(client_record&)>& change)
    {
        {
            std::lock_guard lock(mutex_);
            change(record_);
        }
        // Notifies after the lock is released, so that a woken waiter does not run straight into a
        // mutex still held here.
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    client_record record_;
};

} // namespace vc::test
