#include "ui/messages/controller/spare_compose_frame.h"

#include <QCoreApplication>
#include <QEvent>

SpareComposeFrame::SpareComposeFrame(Maker make) : make_(std::move(make)) {}

SpareComposeFrame::~SpareComposeFrame() = default;

void SpareComposeFrame::MakeSoon()
{
    if (spare_ != nullptr || asked_)
        return;
    asked_ = true;
    // A posted call, not a timer: it runs after the events posted before it
    // (the queue's next action, the window's repaint), so it delays none.
    QMetaObject::invokeMethod(
        &turn_, [this] { Make(); }, Qt::QueuedConnection);
}

void SpareComposeFrame::Make()
{
    asked_ = false;
    if (spare_ == nullptr)
        spare_ = make_();
}

std::unique_ptr<MsgComposeFrame> SpareComposeFrame::Take()
{
    return std::move(spare_);
}

void SpareComposeFrame::Drop()
{
    QCoreApplication::removePostedEvents(&turn_, QEvent::MetaCall);
    asked_ = false;
    spare_.reset();
}
