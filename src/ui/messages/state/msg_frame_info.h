#pragma once
// The record a message window is opened with, built by the messages
// controller's compose and view operations and owned by the window: its
// frame number and kind, the users snapshot and share groups it resolves
// recipients against, what it shows, and the key signatures the user made
// in it (sent ahead of the message). Texts and lists are zeroed before
// their memory goes back.
#include "ui/documents/model/wiped_text.h"
#include "ui/messages/model/wiped_ids.h"
#include "ui/shell/ports/security_dialogs.h"

#include <cstdint>
#include <memory>

class CMsgInterface;
class SpellChecker;
class vellumcrest_share_groups;
class vellumcrest_user_info;

struct MsgFrameInfo
{
    MsgFrameInfo();
    MsgFrameInfo(const MsgFrameInfo&) = delete;
    MsgFrameInfo& operator=(const MsgFrameInfo&) = delete;
    // The key signatures, the users and the share groups first, then the
    // texts and lists.
    ~MsgFrameInfo();

    // From the state's counter; -1 until taken.
    std::int32_t FrameNumber = -1;
    // A ComposeMsgInfo kind; -1 until set.
    std::int32_t Kind = -1;
    CMsgInterface* Controller = nullptr;
    std::unique_ptr<vellumcrest_user_info> Users;
    std::unique_ptr<vellumcrest_share_groups> ShareGroups;
    WipedTextList Recipients;
    WipedText Subject;
    WipedText Text;
    // Only in a view window.
    std::int64_t ViewedMessageId = 0;
    std::int64_t ViewedMessageCreationTime = 0;
    WipedText ViewedMessageSender;
    std::int64_t SourceMessageId = 0;
    vc::shell::KeySignatures KeySignings;
    bool ReceiptRequested = false;
    ObjectIdList ReferenceChain;
    SpellChecker* Spelling = nullptr;
    // Set by the window once the message passed its checks.
    bool Sent = false;
};
