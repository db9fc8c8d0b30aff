/*
 * Builds the two kinds of orphan by moving the name or the line in. Neither factory checks its
 * input; an empty name, a null message or time 0 shows only in IsWellFormed.
 */
#include "ui/chat/model/chat_orphan.h"

#include <utility>

std::unique_ptr<ChatOrphan> ChatOrphan::Left(WipedText user_name, std::int64_t time_stamp)
{
    auto orphan = std::make_unique<ChatOrphan>();
    orphan->UserName = std::move(user_name);
    orphan->TimeStamp = time_stamp;
    return orphan;
}

std::unique_ptr<ChatOrphan> ChatOrphan::Received(std::unique_ptr<VellumcrestChat> message,
                                                 std::int64_t time_stamp)
{
    auto orphan = std::make_unique<ChatOrphan>();
    orphan->Message = std::move(message);
    orphan->TimeStamp = time_stamp;
    return orphan;
}

bool ChatOrphan::IsWellFormed() const
{
    // Name and null message: true != false fails for neither set, as true != true does; a name
    // alone gives false != true and passes.
    return UserName.empty() != (Message == nullptr) && TimeStamp != 0;
}
