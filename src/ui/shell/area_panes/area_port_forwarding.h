#pragma once
// The forwarding every area port does: the shell calls the area, the area
// answers through its controller once one is attached, and as an area
// without a controller before that. A port derives from it beside its
// shell interface and writes each call that only passes on as one line.
#include <utility>

namespace vc::shell {

template <class Controller> class AreaPortForwarding
{
public:
    void Attach(Controller* controller) { controller_ = controller; }

protected:
    Controller* Attached() const { return controller_; }
    // Attached, with the state of a session loaded.
    bool Ready() const { return controller_ != nullptr && controller_->HasStateObject(); }

    // Calls the controller when one is attached; does nothing otherwise. The
    // controller's answer, if any, is not the shell's concern.
    template <class Result, class... Params, class... Args>
    void Forward(Result (Controller::*call)(Params...), Args&&... args) const
    {
        if (controller_ != nullptr)
            (controller_->*call)(std::forward<Args>(args)...);
    }
    // Calls the controller when it is Ready; does nothing otherwise.
    template <class Result, class... Params, class... Args>
    void ForwardReady(Result (Controller::*call)(Params...), Args&&... args) const
    {
        if (Ready())
            (controller_->*call)(std::forward<Args>(args)...);
    }

private:
    Controller* controller_ = nullptr;
};

} // namespace vc::shell
