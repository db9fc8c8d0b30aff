#include "engine/foundation/threading/vellumcrest_critical_section.h"

#include <deque>
#include <utility>

namespace {
thread_local int t_held_locks = 0;
thread_local std::deque<std::function<void()>> t_deferred;

void run_deferred()
{
    // Deferred work may itself take and release locks, and defer more.
    while (t_held_locks == 0 && !t_deferred.empty()) {
        std::function<void()> work = std::move(t_deferred.front());
        t_deferred.pop_front();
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
    if (t_held_locks == 0) {
        work();
        return;
    }
    t_deferred.push_back(std::move(work));
}
