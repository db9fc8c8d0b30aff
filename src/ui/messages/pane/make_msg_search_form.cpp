// The program's search form in the messages pane.
#include "ui/messages/pane/msg_search_form.h"
#include "ui/messages/search/msg_search_view.h"

namespace vc::messages {

std::unique_ptr<MsgSearchForm> MakeMsgSearchForm(QWidget* parent)
{
    return std::make_unique<CMsgSearchView>(parent);
}

} // namespace vc::messages
