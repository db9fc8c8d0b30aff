#pragma once
// A call made once when the event loop next turns, however often it was
// asked for before then: work that each of many changes in one turn asks for
// (storing a session state) is done once, after all of them. Without an
// application object there is no loop to wait for, and a request makes the
// call at once. Destroying the object drops a call still due, so the call
// never outlives its owner. Used on the user-interface thread.
#include <functional>
#include <memory>

class OncePerTurn
{
public:
    explicit OncePerTurn(std::function<void()> call);
    OncePerTurn(const OncePerTurn&) = delete;
    OncePerTurn& operator=(const OncePerTurn&) = delete;
    ~OncePerTurn() = default;

    // Asks for the call at the next turn of the event loop.
    void Request();
    bool IsDue() const { return due_; }
    // Makes a due call now instead of at the next turn.
    void RunIfDue();
    // Drops a due call (a later Request asks again).
    void Cancel() { due_ = false; }

private:
    std::function<void()> call_;
    bool due_ = false;
    bool queued_ = false;
    // Watched by the queued turn: an object gone before it runs is left alone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
