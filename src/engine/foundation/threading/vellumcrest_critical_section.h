#pragma once
// Re-entrant locks of the engine. Every scoped lock is a CriticalSectionLock,
// which also counts the engine locks the calling thread holds: work that must
// not run under an engine lock (posting to the user interface) is held back
// until the thread has left its outermost section.
#include <functional>
#include <mutex>

class CriticalSection
{
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void enter() { mutex_.lock(); }
    bool try_enter() { return mutex_.try_lock(); }
    void leave() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// Enters the section (when not null) for the lifetime of the object.
class CriticalSectionLock
{
public:
    explicit CriticalSectionLock(CriticalSection* section);
    ~CriticalSectionLock();
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection* section_;
};

// How many scoped engine locks the calling thread holds.
int HeldEngineLockCount();

// Runs the work now when the thread holds no engine lock, otherwise right
// after its outermost CriticalSectionLock is released. Work from every thread
// runs in the order it was deferred (one thread at a time), so what one
// thread deferred under a lock never overtakes what another deferred under
// the same lock before it. The work must not wait for another thread that
// may be leaving an engine lock.
void RunOutsideEngineLocks(std::function<void()> work);
