// Share-list changes that reach a member at the next login, in the
// synchronisation's batch (the office sends the object itself, not a
// deletion): a change the member really made removes the object, its private
// data and its file; one whose signature does not verify is refused, and
// all three stay.
#include "end_to_end_support.h"

#include "engine/database/core/vellumcrest_database.h"
#include "engine/objects/audits/vellumcrest_audit_action.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "support/log_capture.h"

#include <algorithm>
#include <filesystem>
#include <functional>

namespace vc::test {
namespace {

// Size in bytes of the one chunk written for each object, and the exact length has_file later
// expects on disk.
constexpr std::uint32_t kFileSize = 64;

using user_records = std::map<std::string, std::unique_ptr<vellumcrest_user>>;

// Each test here alternates between a live session and direct access to alice's database. A
// session must be ended before open_database is called, and that database must be closed again
// before the next login.
class ShareListChangesAtLogin : public EndToEnd
{
protected:
    // alice's engine database, opened while no session holds it.
    std::unique_ptr<vellumcrest_database> open_database(Engine& alice)
    {
        // A failed open is only an EXPECT, since a function that returns a value cannot use
        // ASSERT; callers therefore check the pointer for null before using it.
        std::unique_ptr<vellumcrest_database> database;
        EXPECT_TRUE(IsOk(
            vellumcrest_database::open(database, alice.folder.path().string() + "/", 1, "office", "alice")));
        return database;
    }

    static bool has_file(vellumcrest_database& database, std::uint64_t id)
    {
        // The order of the three checks matters: file_size throws on a path that does not exist,
        // so existence is tested first. A file of another length counts as absent.
        std::string path;
        return database.make_version_datastream_file_path(id, path) && std::filesystem::exists(path) &&
               std::filesystem::file_size(path) == kFileSize;
    }

    // The stored object with the change made on it, stored back (next timestamp).
    void change_at_office(std::uint64_t id, const std::function<void(vellumcrest_object&)>& change)
    {
        // An ASSERT that fails here leaves only this helper; the test that called it runs on.
        std::unique_ptr<vellumcrest_object> stored;
        ASSERT_TRUE(IsOk(server_->store().find_object(id, stored)));
        ASSERT_NE(stored, nullptr);
        change(*stored);
        ASSERT_TRUE(IsOk(server_->store().put_object(*stored)));
    }

    static bool mentions(const LogCapture& log, const std::string& text)
    {
        const std::vector<std::string> messages = log.messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }
};

TEST_F(ShareListChangesAtLogin, OnlyAChangeWhoseSignaturesVerifyTakesTheObjectAway)
{
    // kept is the one expectation for object, private data and file alike, and also for whether a
    // refusal is logged.
    struct Case
    {
        const char* name;
        // Made with the crypto manager and the users' records.
        std::function<void(vellumcrest_crypto_manager&, const user_records&, vellumcrest_object&)> change;
        bool kept;
    };
    const Case cases[] = {
        {"alice leaves the list herself",
         [](vellumcrest_crypto_manager& crypto, const user_records& users, vellumcrest_object& o) {
             o.action_unshare(crypto, *users.at("alice"));
         },
         false},
        {"carol's leaving relabelled as alice's (signed by the wrong key)",
         [](vellumcrest_crypto_manager& crypto, const user_records& users, vellumcrest_object& o) {
             // carol's own leaving supplies a signed audit, which is then renamed to alice while
             // its sequence number stays. The signature was made with carol's key, so it cannot
             // verify as alice's.
             o.action_unshare(crypto, *users.at("carol"));
             auto& audit = *o.audits().back();
             audit.set(vellumcrest_audit_action::modify_unshare_list, "alice", -1,
                       audit.get_sequence_number());
             // The list is made to agree with the relabelled audit: carol is an author again and
             // alice carries the removed flag. That leaves the signature as the reason to refuse
             // the object.
             o.share_list().set_share("carol", share_permission::kAuthor);
             o.share_list().set_share("alice", share_permission::kAuthor | share_permission::kRemoved);
         },
         true},
    };
    // One object for each case, so ids[i] belongs to cases[i] throughout.
    const std::vector<std::int64_t> ids = put_objects(static_cast<int>(std::size(cases)));
    for (const std::int64_t id : ids) {
        auto note = make_office_private_data(keys_.crypto, *records_.at("alice"),
                                             static_cast<std::uint64_t>(id), 0, "note");
        ASSERT_TRUE(IsOk(server_->store().put_private_data(*note)));
    }
    Engine& alice = engine();
    // This first login brings the objects and notes into the local database, which gives the
    // second login something to remove or keep.
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.end();
    {
        auto database = open_database(alice);
        ASSERT_NE(database, nullptr);
        const std::vector<std::uint8_t> bytes(kFileSize, 0x5a);
        for (const std::int64_t id : ids) {
            const auto object_id = static_cast<std::uint64_t>(id);
            // These assertions prove that object, note and file were present beforehand; without
            // them a later absence would prove nothing.
            ASSERT_TRUE(database->fetch_object(object_id));
            ASSERT_TRUE(database->fetch_object_private_data("alice", object_id));
            ASSERT_TRUE(database->append_version_datastream_chunk(object_id, 0, bytes.data(), kFileSize));
        }
        database->close();
    }

    // alice is logged out while the office's copies change, so the changes can reach her only
    // through the next login's synchronisation.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        change_at_office(static_cast<std::uint64_t>(ids[i]),
                         [&](vellumcrest_object& o) { cases[i].change(keys_.crypto, records_, o); });
    set_fault(vc::office::office_fault::taken_away_sent_whole);
    // Capturing starts before the login, because the refusal is logged during it.
    LogCapture log;
    ASSERT_TRUE(alice.login(port(), "alice"));
    // A refused object must not cost alice her session.
    EXPECT_TRUE(alice.client.is_online());
    alice.end();

    auto database = open_database(alice);
    ASSERT_NE(database, nullptr);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto id = static_cast<std::uint64_t>(ids[i]);
        EXPECT_EQ(static_cast<bool>(database->fetch_object(id)), c.kept);
        EXPECT_EQ(static_cast<bool>(database->fetch_object_private_data("alice", id)), c.kept);
        EXPECT_EQ(has_file(*database, id), c.kept);
        // The id in the text ties a refusal to its own case: the accepted change must log none,
        // the relabelled one must.
        EXPECT_EQ(mentions(log, "object " + std::to_string(id) + " refused: invalid signature"), c.kept);
    }
    database->close();
}

} // namespace
} // namespace vc::test
