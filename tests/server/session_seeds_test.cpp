// The seeds of the office-session fuzz target (fuzz/corpus/office_session;
// the format is in support/office_session_fuzz_input.h): recorded logins and
// synchronisations, in one round and in several, failed and unknown logins,
// requests out of order and of later issues, and raw packet bytes. The stored
// seeds must stay what this test makes.
//
// With VC_WRITE_OFFICE_SESSION_SEEDS=1 the test writes the seeds again.
#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "support/office_session_fuzz_input.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

namespace input = vc::test::office_session_fuzz;
using bytes = std::vector<std::uint8_t>;

bool writing_seeds()
{
    const char* value = std::getenv("VC_WRITE_OFFICE_SESSION_SEEDS");
    return value != nullptr && std::string(value) == "1";
}

std::filesystem::path seed_path(const std::string& name)
{
    return vc::test::source_dir() / "fuzz" / "corpus" / "office_session" / name;
}

bytes read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class recorder final : public msg_sink
{
public:
    explicit recorder(std::size_t limit_index)
    {
        input.push_back(input::flags_for_record_limit(limit_index));
    }
    void send_message(const std::uint8_t* data, std::uint32_t length) override
    {
        input::append_message(input, bytes(data, data + length));
    }
    template <class Message> recorder& add(Message message)
    {
        message.request_id = ++request_id;
        msg::send(message, *this);
        return *this;
    }
    recorder& login(const char* user, const char* proof = input::kProofMarker)
    {
        msg_cr_login login;
        login.office_name = input::kOffice;
        login.user_name = user;
        add(std::move(login));
        msg_cr_authenticate authenticate;
        authenticate.challenge_response = ClearBuffer(proof);
        authenticate.client_challenge.SetSize(32);
        for (std::uint32_t i = 0; i < 32; ++i)
            authenticate.client_challenge[i] = static_cast<std::uint8_t>(0xA0 + i);
        authenticate.status_text = "Logging In";
        return add(std::move(authenticate));
    }
    recorder& sync_users(std::uint64_t after)
    {
        msg_cr_sync_users request;
        request.last_known_user_timestamp = after;
        return add(std::move(request));
    }
    recorder& sync_objects(std::uint64_t after, std::size_t listed)
    {
        msg_cr_sync_objects list;
        list.last_known_timestamp = after;
        add(std::move(list));
        msg_cr_get_changed_objects get;
        get.audit_timestamps.assign(listed, 0);
        return add(std::move(get));
    }
    recorder& sync_private_data(std::uint64_t after)
    {
        msg_cr_sync_object_private_data request;
        request.last_known_timestamp = after;
        return add(std::move(request));
    }

    bytes input;
    std::int32_t request_id = 0;
};

std::map<std::string, bytes> make_seeds()
{
    std::map<std::string, bytes> seeds;
    // The fuzz office: alice reads objects 1, 2 and had 3 taken away and 5
    // deleted (timestamps 4 to 11 follow the three users).
    seeds["login_and_sync"] = recorder(0)
                                  .login("alice")
                                  .sync_users(0)
                                  .sync_objects(0, 4)
                                  .sync_objects(11, 0)
                                  .sync_private_data(0)
                                  .input;
    seeds["sync_in_rounds"] = recorder(1)
                                  .login("Alice")
                                  .sync_users(0)
                                  .sync_users(1)
                                  .sync_users(2)
                                  .sync_objects(0, 1)
                                  .sync_objects(4, 1)
                                  .sync_objects(5, 1)
                                  .sync_private_data(0)
                                  .sync_private_data(9)
                                  .input;
    seeds["out_of_step"] =
        recorder(0).login("bob").sync_users(1000).sync_objects(1000, 0).sync_private_data(1000).input;
    seeds["count_mismatch"] = recorder(2).login("alice").sync_objects(0, 7).input;
    seeds["failed_proofs"] =
        recorder(0).login("bob", "wrong").login("bob", "wrong").login("bob", "wrong").login("bob").input;
    seeds["unknown_and_disabled"] =
        recorder(0).login("mallory").login("carol").login("alice").sync_users(0).input;
    {
        recorder later(0);
        later.login("alice");
        msg_cr_change_user_status status;
        status.status_text = "away";
        later.add(std::move(status));
        msg_cr_delete_objects remove;
        later.add(std::move(remove));
        later.login("bob");
        seeds["later_requests_and_second_login"] = later.input;
    }
    seeds["requests_out_of_order"] = recorder(0).sync_users(0).login("alice").input;
    {
        bytes raw = {input::kRaw, 0x01, 0x20, 0, 0};
        seeds["raw_oversized_packet"] = raw;
        seeds["raw_keep_alive_then_short"] = {input::kRaw, 0, 0, 0, 0, 2, 0, 0, 0};
    }
    return seeds;
}

TEST(OfficeSessionSeeds, StoredSeedsMatchTheFormat)
{
    const std::map<std::string, bytes> seeds = make_seeds();
    if (writing_seeds()) {
        std::filesystem::create_directories(seed_path("").parent_path());
        for (const auto& [name, seed] : seeds) {
            std::ofstream out(seed_path(name), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
        }
    }
    for (const auto& [name, seed] : seeds)
        EXPECT_EQ(read_file(seed_path(name)), seed) << name;
}

} // namespace
