#include "engine/foundation/threading/vellumcrest_critical_section.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

namespace {
thread_local int t_held_locks = 0;
thread_local bool t_draining = false;

// Work deferred by every thread, in the order it was deferred. Work deferred
// under an engine lock is ordered by that lock, so one queue for all threads
// keeps, say, a notification made by a request before the one the transport
// thread makes when it handles that request a moment later.
std::mutex g_deferred_mutex;
std::deque<std::function<void()>> g_deferred;
// How much work waits, read without the mutex so that leaving a lock with
// nothing deferred stays cheap.
std::atomic<std::size_t> g_deferred_count{0};
// One thread runs the queue at a time, so the work leaves in order.
std::mutex g_drain_mutex;

class DrainingFlag
{
public:
    DrainingFlag() { t_draining = true; }
    ~DrainingFlag() { t_draining = false; }
    DrainingFlag(const DrainingFlag&) = delete;
    DrainingFlag& operator=(const DrainingFlag&) = delete;
};

void run_deferred()
{
    // Deferred work may itself take and release locks, and defer more: the
    // loop below picks that up.
    if (t_held_locks != 0 || t_draining || g_deferred_count.load(std::memory_order_acquire) == 0)
        return;
    std::lock_guard drain(g_drain_mutex);
    DrainingFlag draining;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard queue(g_deferred_mutex);
            if (g_deferred.empty())
                return;
            work = std::move(g_deferred.front());
            g_deferred.pop_front();
            g_deferred_count.fetch_sub(1, std::memory_order_release);
        }
        work();
    }
}
} // namespace

CriticalSectionLock::CriticalSectionLock(CriticalSection* section) : section_(section)
{
    if (section_ != nullptr) {
        section_->enter();
        ++t_held_locks;
    }
}

CriticalSectionLock::~CriticalSectionLock()
{
    if (section_ != nullptr) {
        --t_held_locks;
        section_->leave();
        if (t_held_locks == 0)
            run_deferred();
    }
}

int HeldEngineLockCount()
{
    return t_held_locks;
}

void RunOutsideEngineLocks(std::function<void()> work)
{
    {
        std::lock_guard queue(g_deferred_mutex);
        g_deferred.push_back(std::move(work));
        g_deferred_count.fetch_add(1, std::memory_order_release);
    }
    run_deferred();
}
