/*
 * Checks the reentrant engine lock and the message posting built on it. Posting retries a refused
 * message with pauses and ends the process when the attempts run out. A post made while the thread
 * holds an engine lock waits until the outermost one is released, which the last two tests observe
 * from the sending and the receiving side.
 */
#include "engine/foundation/threading/vellumcrest_critical_section.h"
#include "engine/foundation/threading/vellumcrest_message_posting.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

class ScriptedTarget : public MessageTarget
{
public:
    explicit ScriptedTarget(int refusals) : refusals_(refusals) {}
    bool post_message(std::uint32_t message, std::uintptr_t, std::intptr_t) override
    {
        ++attempts;
        // With 149 refusals, attempts 1 to 149 fail and attempt 150 is the first to be delivered.
        if (attempts <= refusals_)
            return false;
        delivered.push_back(message);
        return true;
    }
    int attempts = 0;
    std::vector<std::uint32_t> delivered;

private:
    int refusals_;
};

int g_pauses = 0;
void count_pause(int milliseconds)
{
    EXPECT_EQ(milliseconds, 100);
    ++g_pauses;
}

} // namespace

TEST(CriticalSection, IsReentrantAndAcceptsNull)
{
    CriticalSection section;
    {
        CriticalSectionLock outer(&section);
        CriticalSectionLock inner(&section);
        CriticalSectionLock none(nullptr);
        // The null lock is accepted but not counted, so three guards give a count of two.
        EXPECT_EQ(HeldEngineLockCount(), 2);
    }
    EXPECT_EQ(HeldEngineLockCount(), 0);
}

TEST(CriticalSection, ExcludesOtherThreads)
{
    CriticalSection section;
    // A plain long without atomics: only the lock keeps the 4 x 10000 increments from overwriting
    // one another.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                CriticalSectionLock lock(&section);
                ++counter;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 40000);
}

TEST(ThrottledPostMessage, AcceptedOnTheLastAttemptAfter149Pauses)
{
    ScriptedTarget target(149);
    g_pauses = 0;
    EXPECT_TRUE(ThrottledPostMessage(&target, 4025, 1, 2, PostRetryRule{150, 100, count_pause}));
    EXPECT_EQ(target.attempts, 150);
    // Pauses fall between attempts, so 150 attempts need 149 of them; none follows the accepted
    // one.
    EXPECT_EQ(g_pauses, 149);
    EXPECT_EQ(target.delivered, std::vector<std::uint32_t>{4025});
}

TEST(ThrottledPostMessageDeathTest, QueueThatStaysFullIsFatal)
{
    // A thousand refusals outlast the 150 attempts allowed. The empty pause function keeps the
    // child process from really waiting.
    EXPECT_EXIT(
        {
            ScriptedTarget target(1000);
            ThrottledPostMessage(&target, 1, 0, 0, PostRetryRule{150, 100, [](int) {}});
        },
        ::testing::ExitedWithCode(255), "");
}

TEST(ThrottledPostMessage, WaitsUntilTheOutermostEngineLockIsReleased)
{
    CriticalSection section;
    ScriptedTarget target(0);
    {
        CriticalSectionLock outer(&section);
        {
            CriticalSectionLock inner(&section);
            ThrottledPostMessage(&target, 1, 0, 0);
            ThrottledPostMessage(&target, 2, 0, 0);
        }
        // The inner lock is already gone here, yet nothing has arrived, because the outer one
        // still holds the messages back.
        EXPECT_TRUE(target.delivered.empty());
    }
    EXPECT_EQ(target.delivered, (std::vector<std::uint32_t>{1, 2}));
}

TEST(ThrottledPostMessage, AReceiverThatTakesTheEngineLockCannotDeadlock)
{
    // The receiver's queue only accepts when it can take the engine lock; a
    // post made while the lock is held would spin against it forever.
    CriticalSection engine_lock;
    std::atomic<int> delivered{0};
    class LockingTarget : public MessageTarget
    {
    public:
        LockingTarget(CriticalSection& lock, std::atomic<int>& count) : lock_(lock), count_(count) {}
        bool post_message(std::uint32_t, std::uintptr_t, std::intptr_t) override
        {
            bool accepted = false;
            // The attempt needs a thread of its own: the section is reentrant, so the posting
            // thread could enter it even while holding it.
            std::thread ui([&] {
                if (lock_.try_enter()) {
                    lock_.leave();
                    accepted = true;
                }
            });
            ui.join();
            if (accepted)
                ++count_;
            return accepted;
        }

    private:
        CriticalSection& lock_;
        std::atomic<int>& count_;
    } target(engine_lock, delivered);
    {
        CriticalSectionLock lock(&engine_lock);
        // Only two attempts are allowed. Made under the lock, both would be refused and the
        // process would end; delivery therefore shows that the post waited for the release.
        ThrottledPostMessage(&target, 7, 0, 0, PostRetryRule{2, 1, [](int) {}});
    }
    EXPECT_EQ(delivered.load(), 1);
}
