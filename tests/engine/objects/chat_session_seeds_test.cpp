// The seeds of the chat-session fuzz target (fuzz/corpus/chat_session): a
// chat of three users, Carol's key older than her newest, and a chat of its
// opener alone. Each must keep reading as a chat session of that shape, so
// that the target's mutations start from sessions that pass the shape check.
//
// With VC_WRITE_OBJECT_SEEDS=1 the seeds are made again (with new keys).
#include "engine/objects/chat/vellumcrest_chat_session.h"
#include "object_seed_files.h"
#include "support/chat_participants.h"
#include "support/key_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vc::test;

namespace {

struct Seed
{
    const char* name;
    std::vector<std::string> names;
    std::size_t key_records;
};

const Seed kSeeds[] = {
    {"three_users", {"alice", "bob", "Carol"}, 2},
    {"opener_only", {"Carol"}, 0},
};

std::filesystem::path chat_seed_path(const Seed& seed)
{
    return source_dir() / "fuzz/corpus/chat_session" / seed.name;
}

void write_chat_seeds()
{
    KeySession session;
    ChatParticipants people(session.crypto);
    for (const Seed& seed : kSeeds) {
        vellumcrest_chat_session chat;
        chat.set_session_value(42);
        vellumcrest_user& opener = seed.key_records == 0 ? *people.carol : *people.alice;
        if (!chat.set_shared_key(session.crypto, opener, seed.names, ChatParticipants::kChatKeyTime,
                                 people.users))
            throw std::runtime_error("the seed chat does not open");
        const Bytes bytes = serialize_to_bytes(chat);
        std::filesystem::create_directories(chat_seed_path(seed).parent_path());
        std::ofstream out(chat_seed_path(seed), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error(std::string("cannot write seed ") + seed.name);
    }
}

} // namespace

TEST(ChatSessionSeeds, EverySeedReadsAsAWellFormedChatOfItsShape)
{
    if (writing_seeds())
        write_chat_seeds();
    for (const Seed& seed : kSeeds) {
        SCOPED_TRACE(seed.name);
        std::ifstream in(chat_seed_path(seed), std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(bytes[0] & 1, 1) << "a whole envelope, as the target takes it";
        std::unique_ptr<vellumcrest_chat_session> chat;
        ASSERT_TRUE(IsOk(read_envelope(bytes, chat)));
        EXPECT_TRUE(IsOk(chat->check_well_formed()));
        EXPECT_EQ(chat->participant_names(), seed.names);
        EXPECT_EQ(chat->key_records().size(), seed.key_records);
        EXPECT_TRUE(chat->signature().is_set);
        EXPECT_EQ(serialize_to_bytes(*chat), bytes);
    }
}
