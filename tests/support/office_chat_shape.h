#pragma once
// A chat session with the shape a server checks (participants, open index,
// key indexes and one key record per other participant) but no keys and no
// signature: enough for the stand-in office, which relays chats without
// reading them, in server tests and fuzz seeds. Needs no GoogleTest.
#include "engine/objects/chat/vellumcrest_chat_session.h"
#include "engine/objects/keys/vellumcrest_object_key.h"

#include <memory>
#include <string>
#include <vector>

namespace vc::test {

inline std::unique_ptr<vellumcrest_chat_session> unsigned_chat(const std::string& opener,
                                                               const std::vector<std::string>& names)
{
    auto chat = std::make_unique<vellumcrest_chat_session>();
    chat->participant_names() = names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        chat->key_indexes().push_back(0);
        if (names[i] == opener) {
            chat->set_open_index(static_cast<std::int32_t>(i));
            continue;
        }
        auto key = std::make_unique<vellumcrest_object_key>();
        key->set_recipient_name(names[i]);
        key->set_recipient_key_index(0);
        key->set_sharer_name(opener);
        key->set_sharer_key_index(0);
        chat->key_records().push_back(std::move(key));
    }
    return chat;
}

} // namespace vc::test
