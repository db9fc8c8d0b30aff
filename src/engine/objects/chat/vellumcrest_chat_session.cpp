/*
 * Keeps a chat's participant lists, checks that they agree with each other, and hashes what the
 * opener signs. names_ and key_indexes_ run in parallel, while key_records_ has no entry for the
 * opener and so needs a position of its own. check_well_formed establishes these relations, and
 * for a received session it has to run before calculate_digest, which ends the process when the
 * two lists differ in length.
 */
#include "engine/objects/chat/vellumcrest_chat_session.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

#include <set>

namespace {

constexpr const char* kCheck = "vellumcrest_chat_session::check_well_formed";

void hash_int32(
    vellumcrest_crypto_manager& crypto,
    const vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::hash_context_data>& hash,
    std::int32_t value)
{
    // The shifts work on an unsigned copy, so the sign bit is not spread: 258 gives 02 01 00 00
    // and -1 gives FF FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                   static_cast<std::uint8_t>(bits >> 16),
                                   static_cast<std::uint8_t>(bits >> 24)};
    crypto.hash_chunk(hash, bytes, sizeof bytes);
}

} // namespace

vellumcrest_chat_session::~vellumcrest_chat_session() = default;

void vellumcrest_chat_session::bufferize(vellumcrest_serializer& serializer)
{
    // The order of the calls is the layout of the serialized session. The chat key itself is not
    // among the fields, just its wrapped form.
    serializer.bufferize(session_value_);
    serializer.bufferize(open_index_);
    serializer.bufferize(names_);
    serializer.bufferize(key_indexes_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(wrapped_chat_key_));
    serializer.bufferize(key_records_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(signature_));
}

std::int32_t vellumcrest_chat_session::find_participant(const std::string& name) const
{
    for (std::size_t index = 0; index < names_.size(); ++index)
        if (names_[index] == name)
            return static_cast<std::int32_t>(index);
    return -1;
}

std::string vellumcrest_chat_session::get_open_username() const
{
    // A new session has no opener, so asking is a misuse. Other bad indexes, such as 3 with three
    // names, can arrive in a received session and give an empty name below.
    if (open_index_ == kNoOpenIndex)
        VC_FATAL("vellumcrest_chat_session::get_open_username");
    if (open_index_ < 0 || static_cast<std::size_t>(open_index_) >= names_.size())
        return {};
    return names_[static_cast<std::size_t>(open_index_)];
}

bool vellumcrest_chat_session::has_participant(const std::string& name) const
{
    return find_participant(name) >= 0;
}

vc::Status vellumcrest_chat_session::check_well_formed() const
{
    // This also refuses an empty name list, since no index is below a size of 0; names_.size() - 1
    // further down therefore cannot wrap around.
    if (open_index_ < 0 || static_cast<std::size_t>(open_index_) >= names_.size())
        return vc::refuse(kCheck, "invalid open index");
    if (key_indexes_.size() != names_.size())
        return vc::refuse(kCheck, "key indexes do not match the participants");
    if (key_records_.size() != names_.size() - 1)
        return vc::refuse(kCheck, "key records do not match the participants");
    std::set<std::string> seen;
    // insert reports false in second when the name is already in the set, which catches a repeated
    // name.
    for (const std::string& name : names_)
        if (name.empty() || !seen.insert(name).second)
            return vc::refuse(kCheck, "invalid participant name");
    const std::string& opener = names_[static_cast<std::size_t>(open_index_)];
    const std::int32_t opener_key_index = key_indexes_[static_cast<std::size_t>(open_index_)];
    // Counts key records separately from participants, because the opener is skipped. With three
    // names and open index 1, record 0 belongs to name 0 and record 1 to name 2.
    std::size_t record = 0;
    for (std::size_t index = 0; index < names_.size(); ++index) {
        if (index == static_cast<std::size_t>(open_index_))
            continue;
        const vellumcrest_object_key* key = key_records_[record++].get();
        if (key == nullptr)
            return vc::refuse(kCheck, "missing key record");
        if (key->get_recipient_name() != names_[index] || key->get_sharer_name() != opener)
            return vc::refuse(kCheck, "key record of another participant");
        if (key->get_recipient_key_index() != key_indexes_[index] ||
            key->get_sharer_key_index() != opener_key_index)
            return vc::refuse(kCheck, "key record of another key index");
    }
    return vc::Status::ok();
}

void vellumcrest_chat_session::calculate_digest(vellumcrest_crypto_manager& crypto,
                                                std::int32_t security_level, ClearBuffer& out) const
{
    // The loop reads key_indexes_ at each name's position, so lists of different length must not
    // get past this point.
    if (key_indexes_.size() != names_.size())
        VC_FATAL("vellumcrest_chat_session::calculate_digest");
    vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::hash_context_data> hash;
    crypto.initialize_hash(security_level, hash);
    hash_int32(crypto, hash, open_index_);
    // Names are hashed in stored order, so sorting them again after signing would change the
    // digest.
    for (std::size_t index = 0; index < names_.size(); ++index) {
        const std::string& name = names_[index];
        if (!name.empty())
            crypto.hash_chunk(hash, name.data(), static_cast<std::uint32_t>(name.size()));
        hash_int32(crypto, hash, key_indexes_[index]);
    }
    if (wrapped_chat_key_.GetSize() != 0)
        crypto.hash_chunk(hash, wrapped_chat_key_.GetData(), wrapped_chat_key_.GetSize());
    crypto.finalize_hash(hash, out);
}
