#pragma once
// What the messages pane asks of the messages controller: the rows it is
// about to display and the preview of the selection go to the controller,
// the search form searches through it, and the double clicks run the
// messages area's View or Reply (by the user's choice) and Flag for the
// selection; the rest answers as the null
// host does (the tree, the window, the row menu's default and enabling).
//
// A row or a selection left over from an ended session asks the controller
// nothing.
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/pane/messages_pane_host.h"
#include "ui/shell/ports/messages_area.h"

namespace vc::app {

class MessagesPaneControllerHost final : public messages::NullMessagesPaneHost
{
public:
    // The controller and the area outlive the host.
    MessagesPaneControllerHost(CMsgInterface& controller, shell::MessagesArea& area,
                               shell::AreaPaneWiring wiring)
        : NullMessagesPaneHost(std::move(wiring)), controller_(controller), area_(area)
    {}

    CMsgInterface* Controller() override { return &controller_; }
    void FillRowOnDemand(std::int64_t id) override
    {
        if (controller_.IsStarted())
            controller_.FillRowOnDemand(id);
    }
    void UpdatePreview() override
    {
        if (controller_.IsStarted())
            controller_.UpdatePreview();
    }
    void DblClickDefault() override
    {
        if (!controller_.IsStarted())
            return;
        // The user's choice picks the command; View and Reply answer as the
        // messages area does.
        controller_.DblClickDefault(
            [this](std::int64_t id) {
                area_.ViewMessage(id);
                return true;
            },
            [this](std::int64_t id, bool to_all) {
                area_.ReplyMessage(id, to_all);
                return true;
            });
    }
    void FlagMessages() override
    {
        if (controller_.IsStarted())
            area_.FlagSelection(false);
    }

    // The pane whose selection the double click takes.
    void SetView(const MessagePaneView* view) { view_ = view; }

private:
    std::int64_t FirstSelected() const
    {
        MessagePaneView::Ids ids;
        if (view_ != nullptr)
            view_->GetSelectedObjectIDs(ids);
        return ids.empty() ? 0 : ids.front();
    }

    CMsgInterface& controller_;
    shell::MessagesArea& area_;
    const MessagePaneView* view_ = nullptr;
};

} // namespace vc::app
