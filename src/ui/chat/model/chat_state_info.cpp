/*
 * Zeroes the record's plain numbers, which have no wiping destructor of their own.
 */
#include "ui/chat/model/chat_state_info.h"

ChatStateInfo::~ChatStateInfo()
{
    WipeValue(TrustLevel);
    WipeValue(StartTime);
    WipeValue(EndTime);
}
