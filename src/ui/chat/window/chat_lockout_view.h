#pragma once
// What a chat window shows in place of its panes while the session is
// locked: the same picture, on black, as a message window shows.
#include "ui/messages/window/msg_lockout_view.h"

class CChatLockoutView : public CMsgLockoutView
{
public:
    using CMsgLockoutView::CMsgLockoutView;
};
