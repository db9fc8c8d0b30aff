#pragma once
// What a chat window is opened with: the owner id of its send and leave
// requests, the chat, who opened it, the participants (sorted without regard
// to case; one who leaves is taken out) with their full names and presence
// texts in the same order, the controller, and the chat's trust level. A new
// record has owner id 0 and trust level -1.
#include <QString>
#include <QStringList>

#include <cstdint>

class ChatFrameServices;

struct ChatFrameInfo
{
    std::uint32_t OwnerId = 0;
    std::int64_t ChatId = 0;
    QString Creator;
    QStringList Participants;
    QStringList FullNames;
    QStringList StatusTexts;
    ChatFrameServices* Controller = nullptr;
    std::int32_t TrustLevel = -1;
};
