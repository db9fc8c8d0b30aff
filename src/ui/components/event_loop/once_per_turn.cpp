/*
 * Folds repeated requests into one queued callback: due_ says the call is still wanted, queued_
 * that a turn is already posted, so a cancelled request leaves that turn to find nothing due.
 */
#include "ui/components/event_loop/once_per_turn.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <utility>

OncePerTurn::OncePerTurn(std::function<void()> call) : call_(std::move(call)) {}

void OncePerTurn::Request()
{
    due_ = true;
    if (queued_)
        return;
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        RunIfDue();
        return;
    }
    queued_ = true;
    const std::weak_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        application,
        [this, alive] {
            if (alive.expired())
                return;
            queued_ = false;
            RunIfDue();
        },
        Qt::QueuedConnection);
}

void OncePerTurn::RunIfDue()
{
    if (!due_)
        return;
    // Cleared before the call, so a Request made from inside call_ is kept.
    due_ = false;
    call_();
}
