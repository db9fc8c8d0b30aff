// Object keys, office data, share groups, deleted objects, private data and
// persistent state as they are written and read: what a new record holds, and
// that every field of a filled record comes back in its place.
#include "engine/objects/keys/vellumcrest_object_key.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/stored/vellumcrest_deleted_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/stored/vellumcrest_persistent_state.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "object_test_support.h"
#include "support/key_session.h"
#include "support/share_list_samples.h"
#include "support/status_assertions.h"
#include "support/test_users.h"
#include "support/test_vectors.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

using namespace vc::test;

namespace {

using object_ptr = std::unique_ptr<vellumcrest_serialized_object>;

// Lowercase digits, two per byte: the bytes 01 02 print as "0102". An empty buffer prints as
// nothing, so only the separators around it remain in a described text.
std::string hex(const ClearBuffer& buffer)
{
    return to_hex(buffer.GetData(), buffer.GetSize());
}

// Gives name@index for a set signature, such as "ann@0". When is_set is false the name and index
// are left out, so leftover values in them would not show here.
std::string signer(const vellumcrest_digital_signature& signature)
{
    return signature.is_set ? signature.signer_user_name + "@" + std::to_string(signature.key_index)
                            : "unsigned";
}

// Every field of a record in one line.
std::string describe(const vellumcrest_serialized_object& object)
{
    // The casts are tried in order and the first match wins, so a class derived from another one
    // listed here would need its branch before that of its base. The separators are part of the
    // expected texts: changing one blank means changing the table of each test.
    std::ostringstream out;
    if (const auto* key = dynamic_cast<const vellumcrest_object_key*>(&object)) {
        out << key->get_sharer_name() << " " << key->get_sharer_key_index() << " > "
            << key->get_recipient_name() << " " << key->get_recipient_key_index() << " | "
            << hex(key->get_shared_key().one_time_public_value) << " "
            << hex(key->get_shared_key().wrapped_key);
    } else if (const auto* data = dynamic_cast<const vellumcrest_office_data*>(&object)) {
        out << (data->is_present() ? "present " : "absent ") << data->get_policy_number() << " "
            << hex(data->get_policy()) << " " << signer(data->get_signature());
    } else if (const auto* group = dynamic_cast<const vellumcrest_share_group*>(&object)) {
        // The qualifier is needed: inside this unnamed namespace the name describe finds the
        // function being defined and hides the one that the using directive brings in.
        out << group->get_name() << (group->is_covered() ? " covered " : " own ") << "["
            << vc::test::describe(group->get_members()) << "] " << signer(group->get_signature());
    } else if (const auto* groups = dynamic_cast<const vellumcrest_share_groups*>(&object)) {
        out << (groups->is_valid() ? "valid" : "not valid");
        // Calls this function again for each group, so a nested group prints in braces with its
        // own signature, followed by the signature of the whole set.
        for (const auto& g : groups->get_share_groups())
            out << " {" << describe(*g) << "}";
        out << " " << signer(groups->get_signature());
    } else if (const auto* deleted = dynamic_cast<const vellumcrest_deleted_object*>(&object)) {
        out << deleted->get_object_id() << " " << deleted->get_timestamp() << " " << deleted->get_username()
            << " " << deleted->get_time() << " [" << vc::test::describe(deleted->get_share_list()) << "]";
    } else if (const auto* data = dynamic_cast<const vellumcrest_object_private_data*>(&object)) {
        // The data key and the encrypted data are reduced to whether they hold bytes, so the
        // expected text need not contain encrypted content. Their exact bytes are compared in the
        // round trip test by serializing twice.
        out << data->get_object_id() << " " << data->get_timestamp() << " " << data->get_username() << " "
            << data->get_time() << " key " << data->get_key_index() << " "
            << (data->get_data_key().GetSize() != 0 ? "wrapped" : "none") << " "
            << (data->get_encrypted_data().GetSize() != 0 ? "data" : "none");
    } else if (const auto* state = dynamic_cast<const vellumcrest_persistent_state*>(&object)) {
        out << state->get_state_id() << " key " << state->get_key_index() << " stream key "
            << state->get_stream_key_index() << " check " << hex(state->get_stream_check_value()) << " iv "
            << hex(state->get_stream_iv()) << " size " << state->get_stream_size();
    } else {
        // An object of a class without a branch yields a text that matches no table entry, so the
        // comparison fails and shows the class tag.
        out << "unknown class " << object.get_class_tag();
    }
    return out.str();
}

// One row of a test table. The object is built by a function rather than stored, so that building
// happens inside the loop, where the trace already names the case. The version is 2 unless a row
// gives another.
struct RecordCase
{
    const char* what;
    std::function<object_ptr()> make;
    const char* described;
    std::uint32_t version = 2;
};

} // namespace

TEST(KeyAndStoredRecords, NewRecordsHoldTheirInitialValues)
{
    // With empty names and buffers only indexes and separators are left: the object key reads " -1
    // >  -1 |  ", with two blanks where an empty text stands between separators. The stream size
    // of a new persistent state is 18446744073709551615, the largest unsigned 64-bit value, which
    // keeps it apart from a real size of 0.
    const RecordCase cases[] = {
        {"object key", [] { return std::make_unique<vellumcrest_object_key>(); }, " -1 >  -1 |  "},
        {"office data", [] { return std::make_unique<vellumcrest_office_data>(); }, "absent -1  unsigned"},
        {"share group", [] { return std::make_unique<vellumcrest_share_group>(); }, " own [] unsigned"},
        {"share groups", [] { return std::make_unique<vellumcrest_share_groups>(); }, "not valid unsigned"},
        {"deleted object", [] { return std::make_unique<vellumcrest_deleted_object>(); }, "0 0  0 []"},
        {"private data", [] { return std::make_unique<vellumcrest_object_private_data>(); },
         "0 0  0 key -1 none none"},
        {"persistent state", [] { return std::make_unique<vellumcrest_persistent_state>(); },
         "0 key -1 stream key -1 check  iv  size 18446744073709551615", 3},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        const object_ptr object = c.make();
        EXPECT_EQ(describe(*object), c.described);
        EXPECT_EQ(object->get_minimum_class_version(), c.version);
        EXPECT_EQ(object->get_class_version(), c.version);
        // Not each class in the table has to be a record; the stored state is checked only where
        // the cast succeeds.
        if (const auto* record = dynamic_cast<const vellumcrest_record*>(object.get())) {
            EXPECT_FALSE(record->is_stored());
        }
    }
}

TEST(KeyAndStoredRecords, EveryFieldOfAFilledRecordRoundTrips)
{
    // The session and ann must outlive the table, because the lambdas below hold references to
    // them and run only in the loop at the end.
    KeySession session;
    auto& crypto = session.crypto;
    auto ann = make_user_with_keys(crypto, "ann", "ann pass phrase");
    // The name, the covered flag and the members are filled in before signing, so the signature is
    // made on a finished group.
    const auto signed_group = [&](const char* name, bool covered) {
        auto group = std::make_unique<vellumcrest_share_group>();
        group->set_name(name);
        group->set_covered(covered);
        group->get_members() = make_share_list(3, {{"ann", 4095}, {"bob", 1}});
        group->sign(crypto, *ann);
        return group;
    };

    // Neighbouring fields get different values, such as sharer index 5 and recipient index 2, so
    // that two swapped fields would change the text.
    const RecordCase cases[] = {
        {"object key",
         [] {
             auto key = std::make_unique<vellumcrest_object_key>();
             key->set_sharer_name("ann");
             key->set_recipient_name("bob");
             key->set_recipient_key_index(2);
             key->set_sharer_key_index(5);
             key->get_shared_key().one_time_public_value = ClearBuffer("\x01\x02");
             key->get_shared_key().wrapped_key = ClearBuffer("\x03");
             return key;
         },
         "ann 5 > bob 2 | 0102 03"},
        {"office data",
         [&] {
             auto data = std::make_unique<vellumcrest_office_data>();
             data->set_policy(7, ClearBuffer("\x10\x20"));
             data->sign(crypto, *ann);
             return data;
         },
         "present 7 1020 ann@0"},
        {"share group", [&] { return signed_group("team", false); }, "team own [ann 4095, bob 1] ann@0"},
        {"share groups",
         [&] {
             auto groups = std::make_unique<vellumcrest_share_groups>();
             groups->set_valid(true);
             // Both groups come signed from signed_group, yet the expected text shows the covered
             // one as "unsigned" and only "team" as "ann@0": a covered group does not keep a
             // signature of its own.
             groups->add_share_group(signed_group("all", true));
             groups->add_share_group(signed_group("team", false));
             groups->sign(crypto, *ann);
             return groups;
         },
         "valid {all covered [ann 4095, bob 1] unsigned} {team own [ann 4095, bob 1] ann@0} ann@0"},
        {"deleted object",
         [] {
             auto deleted = std::make_unique<vellumcrest_deleted_object>();
             // 0x123456789 is 4886718345, above the 32-bit limit of 4294967295; cut to 32 bits it
             // would come back as 591751049.
             deleted->set_object_id(0x123456789);
             deleted->set_timestamp(1700000000);
             deleted->set_username("ann");
             // A negative time shows that the sign survives writing and reading.
             deleted->set_time(-5);
             deleted->get_share_list() = make_share_list(2, {{"ann", 4095}});
             return deleted;
         },
         "4886718345 1700000000 ann -5 [ann 4095]"},
        {"private data",
         [&] {
             auto data = std::make_unique<vellumcrest_object_private_data>();
             data->set_object_id(11);
             data->set_timestamp(12);
             data->set_username("ann");
             data->set_time(13);
             // An empty activity object serves as the content to encrypt. It is gone once the
             // lambda returns, before the record is described or written.
             vellumcrest_user_activity notes;
             data->set_private_data(crypto, *ann, &notes);
             return data;
         },
         "11 12 ann 13 key 0 wrapped data"},
        {"persistent state",
         [&] {
             auto state = std::make_unique<vellumcrest_persistent_state>();
             state->set_state_id(4);
             vellumcrest_user_activity layout;
             state->set_persistent_state(crypto, *ann, &layout);
             vellumcrest_persistent_state::symmetric_key stream_key;
             // Fills stream_key, using ann's local database key, so it has to run before the key
             // is handed to the state.
             crypto.make_symmetric_key(ann->get_local_database_symmetric_key(crypto), stream_key);
             state->set_datastream_key(crypto, *ann, stream_key);
             state->set_stream_check_value(ClearBuffer("\xAA"));
             state->set_stream_iv(
                 ClearBuffer("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10"));
             // Zero differs from the initial value of this field, so the text proves that it was
             // set.
             state->set_stream_size(0);
             return state;
         },
         "4 key 0 stream key 0 check aa iv 0102030405060708090a0b0c0d0e0f10 size 0", 3},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        const object_ptr object = c.make();
        // Stops the test if the filled record is already wrong, since a round trip of it would
        // then prove nothing.
        ASSERT_EQ(describe(*object), c.described);
        const Bytes written = serialize_to_bytes(*object);
        object_ptr read;
        // The class tag of the written object is passed along with the builder. A failure ends the
        // test here, because the lines below dereference the object read.
        ASSERT_TRUE(IsOk(try_serialize_object_from_array(
            static_cast<std::uint32_t>(written.size()), written.data(),
            &vellumcrest_engine_serializer::object_builder, object->get_class_tag(), read)));
        EXPECT_EQ(describe(*read), c.described);
        // Catches what the description shortens: a changed wrapped key would still print as
        // "wrapped", but its bytes would differ here.
        EXPECT_EQ(serialize_to_bytes(*read), written);
    }
}
