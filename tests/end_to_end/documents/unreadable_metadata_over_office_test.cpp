// A document whose metadata another user spoiled, over the stand-in office:
// bob, one of its authors, sends it back well signed with metadata that no
// longer decrypts. alice's window keeps the document with its header, and
// her Properties (a rename in place) and Move, which send the metadata back
// with the header, leave it as it is, say or log why, and give back the lock
// they took; the other document of the move goes.
#include "documents_over_office.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "server/session/office_user_rules.h"
#include "support/office_test_client.h"
#include "support/ui/modal_script.h"

#include <gtest/gtest.h>

namespace vc::test::unreadable_metadata_over_office_test {
namespace {

class UnreadableMetadataOverOffice : public DocumentsOverOffice
{
protected:
    // The member sends the stored document back with its header as it was
    // named and its metadata's bytes spoiled, signed as a sound change is.
    void SpoilMetadataAs(const std::string& member, std::int64_t id, const DocumentSpec& spec)
    {
        office::office_store& store = office_->store();
        std::unique_ptr<vellumcrest_user> author;
        ASSERT_TRUE(IsOk(store.find_user(member, author)));
        ASSERT_NE(author, nullptr);
        ASSERT_TRUE(IsOk(
            author->unlock_master_keys(keys_.crypto, ObfuscatedString(ChosenPassphrase(member).c_str()))));
        std::unique_ptr<vellumcrest_object> stored;
        ASSERT_TRUE(IsOk(store.find_object(static_cast<std::uint64_t>(id), stored)));
        ASSERT_NE(stored, nullptr);
        std::unique_ptr<vellumcrest_object> copy = stored->clone();
        copy->set_object_id(stored->get_object_id());
        copy->set_timestamp(stored->get_timestamp());
        const office::store_user_source users(store);
        ASSERT_TRUE(IsOk(copy->fetch_key(keys_.crypto, *author, users, *stored)));

        const std::uint32_t base = copy->audits().back()->get_sequence_number();
        VellumcrestDocument header;
        header.SetDocumentName(spec.name);
        header.SetPathFolders(spec.folders);
        VellumcrestDocumentMetadata metadata;
        copy->action_lock(keys_.crypto, *author);
        ASSERT_TRUE(IsOk(
            copy->action_modify_metadata(keys_.crypto, *author, &header, &metadata, stored->unique_id())));
        ClearBuffer& spoiled = copy->encrypted_metadata();
        ASSERT_GT(spoiled.GetSize(), 0u);
        spoiled.GetData()[spoiled.GetSize() / 2] ^= 0x5a;
        copy->sign_header_metadata_unique_id(keys_.crypto, *author);
        copy->action_unlock(keys_.crypto, *author, true);

        office_test_client sender(office_->port());
        ASSERT_TRUE(sender.handshake_and_login(office_name_, member, ChosenPassphrase(member).c_str()));
        msg_cr_modify_objects request;
        request.request_id = sender.next_request_id();
        request.objects.push_back(copy->get_change(base));
        request.skip_unique_id_check = {false};
        request.private_data.resize(1);
        ASSERT_TRUE(sender.send(request));
        std::unique_ptr<msg> answer;
        do
            answer = sender.receive();
        while (answer != nullptr && answer->get_class_tag() != msg_sr_modify_objects::kClassTag);
        ASSERT_NE(answer, nullptr);
        const auto& response = static_cast<const msg_sr_modify_objects&>(*answer);
        ASSERT_TRUE(response.success) << response.error_text;
    }

    // The document as the window's engine reads it: its name and folders,
    // and whether its metadata reads.
    struct Seen
    {
        std::string name;
        std::vector<std::string> folders;
        bool metadata = false;
        bool operator==(const Seen&) const = default;
    };
    static Seen SeenBy(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(
                id, vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kMetadataObject, info))
            return {};
        const auto* header = dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
        if (header == nullptr)
            return {};
        return {header->GetDocumentName(), header->GetPathFolders(),
                dynamic_cast<const VellumcrestDocumentMetadata*>(info.metadata_object.get()) != nullptr};
    }
    static bool WaitForSeen(UserWindow& window, std::int64_t id, const Seen& seen)
    {
        return WaitUntil([&] { return SeenBy(window, id) == seen; }, kDocumentWait);
    }
};

TEST_F(UnreadableMetadataOverOffice, PropertiesAndMoveLeaveTheDocumentAsItIsAndGiveBackTheirLocks)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const share_entries shared{{"alice", kManager}, {"bob", kAuthor}};
    const DocumentSpec spoiled_spec{"Spoiled.txt", {"Projects"}, shared};
    const std::vector<std::int64_t> ids = MakeDocuments(
        *alice, {spoiled_spec, {"Sound.txt", {"Projects"}, shared}, {"Old.txt", {"Archive"}, shared}});
    ASSERT_EQ(ids.size(), 3u);
    const std::int64_t spoiled = ids[0];
    const std::int64_t sound = ids[1];
    ASSERT_NE(spoiled, 0);
    ASSERT_NE(sound, 0);

    SpoilMetadataAs("bob", spoiled, spoiled_spec);
    const Seen left{"Spoiled.txt", {"Projects"}, false};
    ASSERT_TRUE(WaitForSeen(*alice, spoiled, left));
    ASSERT_TRUE(Settles(alice->app));

    // The rename in place: the lock, then instead of the page the reason.
    const QString reason = QStringLiteral(
        "The properties of this document cannot be changed because its metadata could not be read.");
    alice->prompter.Answer(PromptAnswer::Ok);
    SelectRows(*alice, {spoiled});
    const QString typed = QStringLiteral("Renamed.txt");
    EXPECT_TRUE(alice->documents().EditBasicProperties(&typed));
    ASSERT_TRUE(WaitUntil([&] { return !alice->prompter.asked().empty(); }, kDocumentWait));
    EXPECT_EQ(alice->prompter.asked().back().text, reason);
    EXPECT_TRUE(WaitForLock(*alice, spoiled, {}));
    ASSERT_TRUE(Settles(alice->app));
    EXPECT_EQ(SeenBy(*alice, spoiled), left);

    // Move of both into Archive: the sound one goes, the spoiled one stays,
    // and neither keeps the lock the move took.
    {
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - Move Documents")).Press(QStringLiteral("OK"));
        EXPECT_TRUE(alice->documents().MoveDocuments({spoiled, sound}, nullptr, {QStringLiteral("Archive")},
                                                     nullptr));
        ASSERT_TRUE(WaitUntil([&] { return script.finished(); }, kDocumentWait));
    }
    EXPECT_TRUE(WaitForSeen(*alice, sound, {"Sound.txt", {"Archive"}, true}));
    EXPECT_TRUE(WaitForLock(*alice, sound, {}));
    EXPECT_TRUE(WaitForLock(*alice, spoiled, {}));
    ASSERT_TRUE(Settles(alice->app));
    EXPECT_EQ(SeenBy(*alice, spoiled), left);
    EXPECT_EQ(alice->prompter.asked().size(), 1u);
    EXPECT_TRUE(alice->wiring().Data().IsOnline(true));
    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::unreadable_metadata_over_office_test
