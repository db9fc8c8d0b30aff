/*
 * Defines the constructor and destructor where the types behind Users and ShareGroups are
 * complete, as deleting through their unique_ptr requires. Controller and Spelling are raw
 * pointers that the destructor leaves alone.
 */
#include "ui/messages/state/msg_frame_info.h"

#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"

MsgFrameInfo::MsgFrameInfo() = default;

MsgFrameInfo::~MsgFrameInfo()
{
    KeySignings.clear();
    Users.reset();
    ShareGroups.reset();
    Recipients.clear();
    Subject.clear();
    Text.clear();
    ViewedMessageSender.clear();
    WipeValues(ReferenceChain);
    WipeValue(ViewedMessageId);
    WipeValue(ViewedMessageCreationTime);
    WipeValue(SourceMessageId);
    WipeValue(ReceiptRequested);
    WipeValue(Sent);
}
