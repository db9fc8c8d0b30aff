#pragma once
// Small local messages for the message search tests: a table of messages
// the fake engine describes with exactly the parts each fetch asks for (the
// masks asked are recorded). alice is the user.
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "support/shell/fake_engine.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/shell/dialogs/searched_local_objects.h"

#include <QDateTime>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vc::test::msg_search {

struct SearchMessage
{
    std::int64_t id = 0;
    std::string sender = "bob";
    std::vector<std::string> recipients{"alice"};
    std::string subject;
    std::string body;
    bool marked_for_delete = false;
    std::int64_t create_time = 0;
    // Came from another user and did not decrypt.
    bool header_unreadable = false;
};

inline std::int64_t LocalTime(const QDate& day, const QTime& time)
{
    return QDateTime(day, time).toSecsSinceEpoch();
}

// The engine lists the messages by id.
inline std::vector<SearchMessage> ById(std::vector<SearchMessage> messages)
{
    std::stable_sort(messages.begin(), messages.end(),
                     [](const SearchMessage& a, const SearchMessage& b) { return a.id < b.id; });
    return messages;
}

class SearchMessages : public SearchedLocalObjects<SearchMessage>
{
public:
    // Opens an offline session of the fake and describes the messages.
    SearchMessages(FakeEngine& engine, std::vector<SearchMessage> messages)
        : SearchedLocalObjects(engine, 2, ById(std::move(messages)), &Describe)
    {}

private:
    static void Describe(const SearchMessage& message, std::uint32_t flags, vellumcrest_object_info& info)
    {
        using Info = vellumcrest_object_info;
        info.object_type = 2;
        info.create_time = message.create_time;
        info.modify_time = message.create_time;
        if ((flags & Info::kCreation) != 0)
            info.creator_name = message.sender;
        if ((flags & Info::kHeaderObject) != 0 && !message.header_unreadable) {
            auto header = std::make_unique<VellumcrestMessage>();
            header->Subject = message.subject;
            header->Sender = message.sender;
            for (const std::string& name : message.recipients)
                header->Recipients.emplace_back(name);
            info.header_object = std::move(header);
        } else {
            info.presence_flags &= ~Info::kHeaderObject;
        }
        if ((flags & Info::kMetadataObject) != 0) {
            auto metadata = std::make_unique<VellumcrestMessageMetadata>();
            metadata->Text = message.body;
            info.metadata_object = std::move(metadata);
        }
        if ((flags & Info::kPrivateData) != 0) {
            auto data = std::make_unique<VellumcrestMessagePrivateData>();
            data->MarkedForDeletion = message.marked_for_delete;
            info.private_data_object = std::move(data);
        }
    }
};

} // namespace vc::test::msg_search
