/*
 * Builds a table of byte strings that deserialization must refuse, each paired with the log line
 * expected for it. The helpers start from bytes written by the real serializer, then cut them,
 * change single bytes or append a list written by hand. Most results are wrapped in a fresh
 * envelope with a matching checksum, so that the refusal comes from the defect inside and not from
 * the wrapping. The first half of the table uses plain records, the second half messages. The
 * fixed offsets and tail lengths depend on the serialized layout and must be changed along with
 * it.
 */
#include "malformed_messages.h"

#include "engine/objects/keys/vellumcrest_share_group.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"

namespace vc::test {

namespace {

constexpr const char* kUnknownTag = "vellumcrest_engine_serializer::object_builder: unknown class tag";
constexpr const char* kInvalidVersion = "vellumcrest_serializer::bufferize: invalid class version";
constexpr const char* kUnderflow = "vellumcrest_serialization_buffer::advance_position: buffer underflow";

// Returns the bytes with their envelope. The cases cut from it or altered in it rely on the first
// five bytes being that envelope, with its tag at index 0.
Bytes well_formed_user()
{
    vellumcrest_user user;
    user.set_username("alice");
    return serialize_to_bytes(user);
}

// A share-group set (tag 9, version 2): valid flag, sparse list of groups
// (tag 8, version 2), then its signature, which none of these lists reaches.
Bytes share_groups_with_list(const Bytes& list)
{
    // The two literal bytes are version 2 and the valid flag. The hand-written list follows
    // directly, so reading fails inside it.
    return envelope(joined({varint(vellumcrest_share_groups::kClassTag), {0x02, 0x01}, list}));
}

// A default message's bytes after the envelope without its last `tail` bytes
// (its trailing empty fields), so that a list written by hand can follow.
template <class Message> Bytes message_head(std::size_t tail)
{
    // The fields keep their defaults so that trailing ones stay at their short empty form; tail
    // counts bytes, not fields, and must not exceed the body's length.
    Message message;
    message.request_id = 7;
    const Bytes body = after_envelope(sent_bytes(message));
    return Bytes(body.begin(), body.end() - static_cast<std::ptrdiff_t>(tail));
}

// The user synchronisation response up to its user list, then the list (the
// activity list that follows is never reached).
Bytes sync_users_with_list(const Bytes& list)
{
    // The two bytes dropped are the empty user list and the empty activity list. A field added at
    // the end of the message would change this count.
    return envelope(joined({message_head<msg_sr_sync_users>(2), list}));
}

// The changed-objects response up to its object list, then the list.
Bytes changed_objects_with_list(const Bytes& list)
{
    // Three bytes are dropped here: the empty object list and what follows it.
    return envelope(joined({message_head<msg_sr_get_changed_objects>(3), list}));
}

} // namespace

std::vector<MalformedMessage> malformed_messages()
{
    const Bytes user = well_formed_user();
    Bytes bad_checksum = user;
    // Flipping one bit of the last byte leaves the envelope tag and the length intact, so the
    // checksum comparison is the first check to fail.
    bad_checksum.back() ^= 0x01;
    Bytes bad_envelope_tag = user;
    bad_envelope_tag[0] = 0x02;
    const Bytes group_tag = varint(vellumcrest_share_group::kClassTag);

    // A list is coded as count, number of nulls, the null positions, then element tag, version and
    // elements. So {0x02, 0x01, 0x02} declares two entries with one null at position 2, while only
    // 0 and 1 exist. A count of 0x100000 passes the limit and runs out of bytes later; 0x100001
    // fails the limit itself. The truncated object loses its last byte but gets a new envelope, so
    // the object reader refuses it and not the checksum.
    std::vector<MalformedMessage> cases = {
        {"empty", {}, kUnderflow},
        {"truncated_envelope", Bytes(user.begin(), user.begin() + 3), kUnderflow},
        {"truncated_object", envelope(Bytes(user.begin() + 5, user.end() - 1)),
         "vellumcrest_serializer::dynamic_debufferize: invalid object"},
        {"bad_checksum", bad_checksum, "vellumcrest_serializer::deserialize: invalid checksum"},
        {"bad_envelope_tag", bad_envelope_tag,
         "vellumcrest_serializer::deserialize: invalid serialization tag"},
        {"tag_0", envelope({0x00, 0x02, 0x07}),
         "vellumcrest_serializer::dynamic_debufferize: invalid class tag"},
        {"tag_70", envelope({70, 0x02, 0x07}), kUnknownTag},
        {"tag_99", envelope({99, 0x02, 0x07}), kUnknownTag},
        {"tag_far_beyond", envelope(joined({varint(0x10000), {0x02, 0x07}})), kUnknownTag},
        {"record_version_0", envelope({0x09, 0x00, 0x01, 0x00}),
         "vellumcrest_serializer::dynamic_debufferize: invalid class version"},
        {"record_version_3", envelope({0x09, 0x03, 0x01, 0x00}),
         "vellumcrest_serializer::dynamic_debufferize: invalid class version"},
        {"list_wrong_element_tag", share_groups_with_list({0x01, 0x00, 0x09, 0x02}),
         "vellumcrest_serializer::bufferize: invalid class tag z"},
        {"list_element_version_0", share_groups_with_list(joined({{0x01, 0x00}, group_tag, {0x00}})),
         kInvalidVersion},
        {"list_element_version_3", share_groups_with_list(joined({{0x01, 0x00}, group_tag, {0x03}})),
         kInvalidVersion},
        {"list_count_over_limit", share_groups_with_list(joined({varint(0x100001), {0x00}})),
         "vellumcrest_serializer::bufferize: failed sanity check"},
        {"list_count_beyond_bytes",
         share_groups_with_list(joined({varint(0x100000), {0x00}, group_tag, {0x02}})), kUnderflow},
        {"list_null_index_out_of_range", share_groups_with_list({0x02, 0x01, 0x02}),
         "vellumcrest_serializer::bufferize: invalid null position"},
    };
    const Bytes user_tag = varint(vellumcrest_user::kClassTag);
    const Bytes object_tag = varint(vellumcrest_object::kClassTag);
    const Bytes private_data_request = message_head<msg_cr_sync_object_private_data>(0);
    Bytes version_0 = private_data_request;
    // Index 1 is the version because the class tag before it takes a single byte.
    version_0[1] = 0x00;
    Bytes version_3 = private_data_request;
    version_3[1] = 0x03;
    // The same list defects, now inside messages. The wrong element tags are those of known
    // classes, a user among objects and the reverse, so it is the list's own type check that
    // refuses them. In {0x01, 0x01, 0x01} the only entry is declared null at position 1, where
    // only 0 is valid. An entry that breaks off after its first byte is logged as an invalid
    // object, not as an underflow.
    const std::vector<MalformedMessage> message_cases = {
        {"message_version_0", envelope(version_0),
         "vellumcrest_serializer::dynamic_debufferize: invalid class version"},
        {"message_version_3", envelope(version_3),
         "vellumcrest_serializer::dynamic_debufferize: invalid class version"},
        {"message_cut_short", envelope(Bytes(private_data_request.begin(), private_data_request.end() - 1)),
         kUnderflow},
        {"users_wrong_element_tag", sync_users_with_list(joined({{0x01, 0x00}, object_tag, {0x02}})),
         "vellumcrest_serializer::bufferize: invalid class tag z"},
        {"users_element_version_0", sync_users_with_list(joined({{0x01, 0x00}, user_tag, {0x00}})),
         kInvalidVersion},
        {"users_element_version_3", sync_users_with_list(joined({{0x01, 0x00}, user_tag, {0x03}})),
         kInvalidVersion},
        {"users_count_over_limit", sync_users_with_list(joined({varint(0x100001), {0x00}})),
         "vellumcrest_serializer::bufferize: failed sanity check"},
        {"users_null_index_out_of_range", sync_users_with_list({0x01, 0x01, 0x01}),
         "vellumcrest_serializer::bufferize: invalid null position"},
        {"users_first_entry_cut_short", sync_users_with_list(joined({{0x02, 0x00}, user_tag, {0x02, 0x01}})),
         "vellumcrest_serializer::bufferize: invalid object"},
        {"objects_wrong_element_tag", changed_objects_with_list(joined({{0x01, 0x00}, user_tag, {0x02}})),
         "vellumcrest_serializer::bufferize: invalid class tag z"},
        {"objects_count_beyond_bytes",
         changed_objects_with_list(joined({varint(0x100000), {0x00}, object_tag, {0x02}})), kUnderflow},
    };
    cases.insert(cases.end(), message_cases.begin(), message_cases.end());
    return cases;
}

} // namespace vc::test
