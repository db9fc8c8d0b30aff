#include "ui/messages/pane/blank_msg_search_form.h"

namespace vc::messages {

std::unique_ptr<MsgSearchForm> MakeMsgSearchForm(QWidget* parent)
{
    return std::make_unique<BlankMsgSearchForm>(parent);
}

} // namespace vc::messages
