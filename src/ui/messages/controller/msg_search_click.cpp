// The search form's Search: until the search runs from here, pressing it
// changes nothing.
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/search/msg_search_criteria.h"

void CMsgInterface::SearchClick(const vc::messages::MessageSearchCriteria& /*criteria*/) {}
