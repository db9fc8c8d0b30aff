#pragma once
// Sample messages for the round-trip table, the fuzz seeds and the benchmark's
// smaller cousins: per message class at least one populated instance (every
// list, owned record and buffer filled, every number away from its default).
// Each message group provides its own samples in its own file.
//
// A class's default instance comes from the engine object builder, unless its
// group gives a sample marked not populated: a class whose default holds a
// null owned record cannot be written (that is a writer's mistake), so its
// group gives the default instance with each owned record an empty record.
#include "engine/protocol/messages/vellumcrest_msg.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vc::test {

struct MessageSample
{
    // Unique over all groups; also the seed file's name.
    std::string name;
    std::function<std::unique_ptr<msg>()> make;
    // False for the stand-in of a class's default instance (above).
    bool populated = true;
};

// Login, users, office data, share groups (message_samples_users.cpp).
std::vector<MessageSample> login_users_office_samples();
// Objects, versions, chat (message_samples_objects.cpp).
std::vector<MessageSample> objects_versions_chat_samples();

// Every group's samples.
std::vector<MessageSample> all_message_samples();

// A populated sample: request id and, for a response, success and error text
// away from their defaults, then the class's own fields (fill, when given).
template <class M> MessageSample populated(std::string name, std::function<void(M&)> fill = {})
{
    return {std::move(name), [fill] {
                auto message = std::make_unique<M>();
                message->request_id = 0x01020304;
                if constexpr (std::is_base_of_v<msg_response, M>) {
                    message->success = true;
                    message->error_text = "server note";
                }
                if (fill)
                    fill(*message);
                return std::unique_ptr<msg>(std::move(message));
            }};
}

// The default instance of a class whose owned record starts null: the same
// with that record empty.
template <class M> MessageSample default_with(std::string name, std::function<void(M&)> fill)
{
    return {std::move(name),
            [fill] {
                auto message = std::make_unique<M>();
                fill(*message);
                return std::unique_ptr<msg>(std::move(message));
            },
            false};
}

} // namespace vc::test
