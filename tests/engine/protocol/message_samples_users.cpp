// Samples of the login, users, office data and share-group messages. The
// records they carry are the fuzz corpus's records of those classes: real
// keys, signatures and share lists, read once per sample.
#include "message_samples.h"

#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "engine/protocol/messages/vellumcrest_messages_office.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "support/test_paths.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace vc::test {

namespace {

// Decodes one corpus file as Record and gives the caller ownership. It takes a bare file name
// because the folder is fixed to fuzz/corpus/serialization. A file that does not open reads as
// zero bytes, and a status that is not ok is thrown as a runtime_error with the path and reason.
// The unnamed namespace keeps it apart from the template of the same name in the object samples.
template <class Record> std::unique_ptr<Record> corpus_record(const char* name)
{
    const std::filesystem::path path = source_dir() / "fuzz" / "corpus" / "serialization" / name;
    std::ifstream in(path, std::ios::binary);
    // The parentheses round the first iterator keep this a variable; without them it would be read
    // as a function declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    std::unique_ptr<vellumcrest_serialized_object> object;
    const vc::Status status = try_serialize_object_from_array(
        static_cast<std::uint32_t>(bytes.size()), bytes.data(),
        &vellumcrest_engine_serializer::object_builder, Record::kClassTag, object);
    if (!status.ok())
        throw std::runtime_error("sample record " + path.string() + ": " + status.reason());
    // The cast to the concrete class is unchecked and relies on Record::kClassTag having been
    // given to the decoder.
    return std::unique_ptr<Record>(static_cast<Record*>(object.release()));
}

// Decoded anew on each call, because the messages and lists below own their users and cannot share
// one.
std::unique_ptr<vellumcrest_user> sample_user()
{
    return corpus_record<vellumcrest_user>("user");
}

// A list with a null in the middle, so that the null-index list is exercised.
msg_user_list sample_users()
{
    // Index 0 and index 2 hold equal but separately owned users, and index 1 is null.
    msg_user_list users;
    users.push_back(sample_user());
    users.emplace_back();
    users.push_back(sample_user());
    return users;
}

ClearBuffer bytes_of(const char* text)
{
    return ClearBuffer(text);
}

// Works for a message class with an owned user in a member of that name. Used for default
// instances, where the user must be an empty record and not null.
void empty_user(auto& message)
{
    message.user = std::make_unique<vellumcrest_user>();
}

// Adds a pair for a class whose owned user starts null. With the name "sn_modify_user" the first
// sample has that name and a real user, and the second is "sn_modify_user_default", with an empty
// user and marked not populated. The suffix keeps the names unique.
template <class M> void add_owned_user_samples(std::vector<MessageSample>& samples, const std::string& name)
{
    samples.push_back(populated<M>(name, [](M& m) { m.user = sample_user(); }));
    samples.push_back(default_with<M>(name + "_default", [](M& m) { empty_user(m); }));
}

// For responses whose own content is one user timestamp. The eight bytes of the number all differ,
// so a changed byte order or a lost half alters the value.
template <class M> void add_timestamp_sample(std::vector<MessageSample>& samples, const std::string& name)
{
    samples.push_back(populated<M>(name, [](M& m) { m.user_timestamp = 0x0123456789ABCDEFull; }));
}

// Appends the samples for connecting, logging in and being disconnected. Nothing is built yet:
// each lambda runs when its sample's make is called, and that is also when the corpus is read.
void add_login_samples(std::vector<MessageSample>& samples)
{
    samples.push_back(populated<msg_sn_init>("sn_init", [](msg_sn_init& m) {
        m.protocol_version = 15;
        // The minimum and the latest version differ by just one, 0x13E against 0x13F in the low
        // digits, yet that is enough to reveal the two fields being exchanged.
        m.minimum_client_version = 0x0300013E;
        m.latest_client_version = 0x0300013F;
        m.latest_client_comment = "bug fixes";
        m.update_link = "https://updates.example/client";
        m.third_server_text = "kept";
        m.keep_alive_interval = 30;
        m.transport_security_level = 2;
        m.server_key_data = bytes_of("server key data");
    }));
    samples.push_back(populated<msg_cr_init>("cr_init", [](msg_cr_init& m) {
        m.client_key_data = bytes_of("client key data");
        // The key is a member held by value, so the decoded record is copied into it and then
        // freed at the end of the statement.
        m.session_key = *corpus_record<vellumcrest_crypto_manager::shared_key>("shared_key");
    }));
    // No fill is given, so the message has only the fields that populated sets itself.
    samples.push_back(populated<msg_sr_init>("sr_init"));
    samples.push_back(populated<msg_cr_login>("cr_login", [](msg_cr_login& m) {
        m.office_name = "acme";
        m.user_name = "alice";
    }));
    samples.push_back(populated<msg_sr_login>("sr_login", [](msg_sr_login& m) {
        m.passphrase_salt = bytes_of("salt");
        m.passphrase_round_count = 100000;
        // The four dots bring the 28 characters of text up to the 32 that it names; the client
        // challenge below is padded in the same way.
        m.server_challenge = bytes_of("32 bytes of server challenge....");
    }));
    samples.push_back(populated<msg_cr_authenticate>("cr_authenticate", [](msg_cr_authenticate& m) {
        m.challenge_response = bytes_of("response");
        m.client_challenge = bytes_of("32 bytes of client challenge....");
        m.status_text = "Logging In";
    }));
    samples.push_back(populated<msg_sr_authenticate>("sr_authenticate", [](msg_sr_authenticate& m) {
        m.server_response = bytes_of("server response");
        m.other_session_dropped = true;
        // The top bit is set, so passing the number through a signed or a narrower type would
        // show.
        m.database_magic_number = 0xFEDCBA9876543210ull;
    }));
    samples.push_back(populated<msg_sn_remote_disconnect>(
        "sn_remote_disconnect", [](msg_sn_remote_disconnect& m) { m.unused_flag = true; }));
}

// Appends the samples for syncing users, user activity, status changes and user modification.
// Classes that own a user or an activity also get a default sample; the plain responses do not
// need one.
void add_user_samples(std::vector<MessageSample>& samples)
{
    samples.push_back(populated<msg_cr_sync_users>("cr_sync_users", [](msg_cr_sync_users& m) {
        m.last_known_user_timestamp = 0x0000012345678901ull;
        m.user_sync_counter = 17;
        m.office_data_hash = bytes_of("office data hash");
        m.share_groups_hash = bytes_of("share groups hash");
    }));
    samples.push_back(populated<msg_sr_sync_users>("sr_sync_users", [](msg_sr_sync_users& m) {
        m.complete = true;
        m.database_out_of_step = true;
        m.office_data_included = true;
        // The flag before each of these two records says that the record is included, so flag and
        // record are set together. Office data is assigned, while share groups are written into
        // the member through the record's copy method. In both cases the decoded original is freed
        // when the statement ends.
        m.office_data = *corpus_record<vellumcrest_office_data>("office_data");
        m.share_groups_included = true;
        corpus_record<vellumcrest_share_groups>("share_groups")->copy(m.share_groups);
        m.users = sample_users();
        // Two equal activities, decoded separately because the list owns each one. Unlike the user
        // list, this list has no null in it.
        m.user_activities.push_back(corpus_record<vellumcrest_user_activity>("user_activity"));
        m.user_activities.push_back(corpus_record<vellumcrest_user_activity>("user_activity"));
    }));
    samples.push_back(populated<msg_sn_user_activity>("sn_user_activity", [](msg_sn_user_activity& m) {
        m.activity = corpus_record<vellumcrest_user_activity>("user_activity");
    }));
    samples.push_back(
        default_with<msg_sn_user_activity>("sn_user_activity_default", [](msg_sn_user_activity& m) {
            m.activity = std::make_unique<vellumcrest_user_activity>();
        }));
    samples.push_back(populated<msg_cr_change_user_status>(
        "cr_change_user_status", [](msg_cr_change_user_status& m) { m.status_text = "in a meeting"; }));
    samples.push_back(populated<msg_sr_change_user_status>("sr_change_user_status"));
    // Written out in full, not through add_owned_user_samples, because the office data fields have
    // to be filled as well as the user.
    samples.push_back(populated<msg_cr_modify_user>("cr_modify_user", [](msg_cr_modify_user& m) {
        m.user = sample_user();
        m.office_data_included = true;
        m.office_data = *corpus_record<vellumcrest_office_data>("office_data");
        m.office_data_hash = bytes_of("replaced office data hash");
    }));
    samples.push_back(default_with<msg_cr_modify_user>("cr_modify_user_default",
                                                       [](msg_cr_modify_user& m) { empty_user(m); }));
    add_timestamp_sample<msg_sr_modify_user>(samples, "sr_modify_user");
    add_owned_user_samples<msg_sn_modify_user>(samples, "sn_modify_user");
    add_owned_user_samples<msg_cr_modify_user_private_data>(samples, "cr_modify_user_private_data");
    samples.push_back(populated<msg_sr_modify_user_private_data>(
        "sr_modify_user_private_data",
        [](msg_sr_modify_user_private_data& m) { m.user_sync_counter = 0x80000001u; }));
}

// Appends the samples for key signatures and for key recovery. The requests that own a user go
// through add_owned_user_samples, and the responses that carry only a timestamp go through
// add_timestamp_sample.
void add_key_samples(std::vector<MessageSample>& samples)
{
    samples.push_back(populated<msg_cr_set_user_key_signatures>(
        "cr_set_user_key_signatures", [](msg_cr_set_user_key_signatures& m) {
            m.last_known_user_timestamp = 0x0000012345678901ull;
            m.signatures.push_back(corpus_record<vellumcrest_user_key_signature>("user_key_signature"));
            m.signatures.push_back(corpus_record<vellumcrest_user_key_signature>("user_key_signature"));
        }));
    samples.push_back(populated<msg_sr_set_user_key_signatures>(
        "sr_set_user_key_signatures", [](msg_sr_set_user_key_signatures& m) {
            // Two entries, as many as the request above has signatures, with zero as the first so
            // that a mix of zero and non-zero values is covered.
            m.signature_timestamps = {0, 0x0000012345678902ull};
            m.users.push_back(sample_user());
            // Here the null is the last slot, whereas sample_users puts it between two records, so
            // both positions are covered.
            m.users.emplace_back();
        }));
    samples.push_back(populated<msg_cr_get_user_key_recovery_material>(
        "cr_get_user_key_recovery_material", [](msg_cr_get_user_key_recovery_material& m) {
            m.user_name = "bob";
            m.user_timestamp = 0x0000012345678903ull;
        }));
    samples.push_back(populated<msg_sr_get_user_key_recovery_material>(
        "sr_get_user_key_recovery_material",
        [](msg_sr_get_user_key_recovery_material& m) { m.user = sample_user(); }));
    // A second sample of the same class, for the failure case. The fill runs after populated has
    // set the common fields, so it replaces success = true and "server note" with its own values.
    // The user is left as the constructor made it, and the name needs its own suffix to stay
    // unique.
    samples.push_back(populated<msg_sr_get_user_key_recovery_material>(
        "sr_get_user_key_recovery_material_refused", [](msg_sr_get_user_key_recovery_material& m) {
            m.success = false;
            m.error_text = "no recovery material";
        }));
    add_owned_user_samples<msg_cr_disclose_user_key_recovery_material>(
        samples, "cr_disclose_user_key_recovery_material");
    add_timestamp_sample<msg_sr_disclose_user_key_recovery_material>(
        samples, "sr_disclose_user_key_recovery_material");
    add_owned_user_samples<msg_cr_recover_user_key>(samples, "cr_recover_user_key");
    add_timestamp_sample<msg_sr_recover_user_key>(samples, "sr_recover_user_key");
}

// Appends the samples for managing users in bulk. The request owns a log object besides its user
// list, and it is this object that calls for a default sample.
void add_management_samples(std::vector<MessageSample>& samples)
{
    samples.push_back(populated<msg_cr_manage_users>("cr_manage_users", [](msg_cr_manage_users& m) {
        m.users = sample_users();
        m.log_object = corpus_record<vellumcrest_object>("object");
    }));
    samples.push_back(
        default_with<msg_cr_manage_users>("cr_manage_users_default", [](msg_cr_manage_users& m) {
            // Only the owned object is supplied; the user list is not touched, as a default
            // instance should differ from the constructed one in nothing but the null record.
            m.log_object = std::make_unique<vellumcrest_object>();
        }));
    samples.push_back(populated<msg_sr_manage_users>("sr_manage_users", [](msg_sr_manage_users& m) {
        m.details = true;
        // Three entries to go with the three slots of sample_users, with the zero at index 1 where
        // that list has its null.
        m.user_timestamps = {0x0000012345678904ull, 0, 0x0000012345678905ull};
        // The halves are 1 and 2, so a truncated id or one with its halves exchanged reads back as
        // a different number.
        m.log_object_id = 0x0000000100000002ull;
        m.log_object_timestamp = 0x0000012345678906ull;
        m.audit_time.value = 0x1122334455667788;
    }));
    samples.push_back(populated<msg_sn_manage_users>(
        "sn_manage_users", [](msg_sn_manage_users& m) { m.users = sample_users(); }));
}

// Appends the samples for replacing the office data and the share groups. Both come as request,
// response and notification; the responses have no fill, and none of the six needs a default
// sample because their records are filled in place and not through an owning pointer.
void add_office_samples(std::vector<MessageSample>& samples)
{
    samples.push_back(populated<msg_cr_set_office_data>("cr_set_office_data", [](msg_cr_set_office_data& m) {
        m.office_data = *corpus_record<vellumcrest_office_data>("office_data");
        m.office_data_hash = bytes_of("replaced office data hash");
    }));
    samples.push_back(populated<msg_sr_set_office_data>("sr_set_office_data"));
    samples.push_back(populated<msg_sn_set_office_data>("sn_set_office_data", [](msg_sn_set_office_data& m) {
        m.record = *corpus_record<vellumcrest_office_data>("office_data");
    }));
    samples.push_back(
        populated<msg_cr_set_share_groups>("cr_set_share_groups", [](msg_cr_set_share_groups& m) {
            // The member is the target of copy: the decoded record writes itself into
            // m.share_groups and is then freed. The notification below fills its record in the
            // same way.
            corpus_record<vellumcrest_share_groups>("share_groups")->copy(m.share_groups);
            m.share_groups_hash = bytes_of("replaced share groups hash");
        }));
    samples.push_back(populated<msg_sr_set_share_groups>("sr_set_share_groups"));
    samples.push_back(
        populated<msg_sn_set_share_groups>("sn_set_share_groups", [](msg_sn_set_share_groups& m) {
            corpus_record<vellumcrest_share_groups>("share_groups")->copy(m.record);
        }));
}

} // namespace

// The helpers only append to the list, so a new group of samples can be added at any point here;
// the order affects just the order of the result. No corpus file is read until a sample's make is
// called.
std::vector<MessageSample> login_users_office_samples()
{
    std::vector<MessageSample> samples;
    add_login_samples(samples);
    add_user_samples(samples);
    add_key_samples(samples);
    add_management_samples(samples);
    add_office_samples(samples);
    return samples;
}

} // namespace vc::test
