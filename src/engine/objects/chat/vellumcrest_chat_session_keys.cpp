// Opening a chat (the chat key made, wrapped and shared, the session signed),
// checking the opener's signature and joining a chat (the chat key unwrapped
// from the current user's key record).
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/chat/vellumcrest_chat_session.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_source.h"
#include "platform/vc_clock.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

namespace {

constexpr const char* kSetSharedKey = "vellumcrest_chat_session::set_shared_key";
constexpr const char* kVerifyChatSession = "vellumcrest_chat_session::verify_signature";
// The name under which joining a chat reports its failures.
constexpr const char* kFetchKey = "vellumcrest_chat_session::get_shared_key";
// Chat signatures are data signatures.
constexpr std::int32_t kChatSessionDataSignature = 0;

// Compares character by character after lowering case, so "bob" sorts before "Carl" although an
// uppercase C precedes a lowercase b in ASCII. Names that differ only in case count as equal here,
// and the stable sort then keeps them in the order given.
bool less_ignoring_case(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The casts matter: std::tolower is undefined for negative values, which a plain char can
        // hold for non-ASCII bytes.
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

bool is_chat_session_security_level(std::int32_t level)
{
    return level >= 0 && level <= 2;
}

} // namespace

// Uses two keys: the chat key is wrapped once under a transport key, and the transport key is
// shared separately with each participant other than the opener. Broken preconditions are fatal,
// while an unknown user, a missing key or a failed share returns a refusal. The members are
// assigned only after the last refusal, and signing comes at the end.
vc::Status vellumcrest_chat_session::set_shared_key(vellumcrest_crypto_manager& crypto,
                                                    vellumcrest_user& current_user,
                                                    const std::vector<std::string>& names,
                                                    std::int64_t key_timestamp,
                                                    const vellumcrest_user_source& users)
{
    std::vector<std::string> sorted = names;
    // The sorted order fixes the positions that names_, key_indexes_ and open_index_ share, so it
    // must be settled before the opener is looked up.
    std::stable_sort(sorted.begin(), sorted.end(), less_ignoring_case);
    if (sorted.empty() || !key_records_.empty())
        VC_FATAL(kSetSharedKey);
    // The set compares exactly, unlike the sort, so "Ann" and "ann" pass as two participants while
    // "ann" given twice is fatal.
    if (std::set<std::string>(sorted.begin(), sorted.end()).size() != sorted.size())
        VC_FATAL_TEXT(kSetSharedKey, "repeated participant");
    const auto opener = std::find(sorted.begin(), sorted.end(), current_user.get_username());
    if (opener == sorted.end())
        VC_FATAL_TEXT(kSetSharedKey, "the current user is no participant");
    const auto open_index = static_cast<std::int32_t>(opener - sorted.begin());

    // Everything is built aside, so that a refusal leaves the session as it was.
    std::vector<std::int32_t> key_indexes(sorted.size(), kNoOpenIndex);
    std::vector<ClearBuffer> recipients;
    key_records_type records;
    const std::int32_t sharer_key_index = current_user.get_key_index();
    for (std::size_t index = 0; index < sorted.size(); ++index) {
        // The opener gets no record, which leaves the records one shorter than the names. With
        // ann, bob and cy and bob opening, open_index is 1, ann has record 0 and cy has record 1.
        if (static_cast<std::int32_t>(index) == open_index)
            continue;
        const std::unique_ptr<vellumcrest_user> participant = users.fetch_user(sorted[index]);
        if (participant == nullptr)
            return vc::refuse(kSetSharedKey, "user not found");
        std::int32_t key_index = kNoOpenIndex;
        // The key set is chosen by key_timestamp, and the index found is stored both in the record
        // and in key_indexes, so that the recipient later opens the record with the matching
        // private key.
        if (!participant->find_encryption_public_key_by_timestamp(key_timestamp, key_index))
            return vc::refuse(kSetSharedKey, "missing key");
        recipients.push_back(participant->get_encryption_public_key(key_index));
        auto record = std::make_unique<vellumcrest_object_key>();
        record->set_recipient_name(sorted[index]);
        record->set_sharer_name(current_user.get_username());
        record->set_recipient_key_index(key_index);
        record->set_sharer_key_index(sharer_key_index);
        records.push_back(std::move(record));
        key_indexes[index] = key_index;
    }

    // The transport key has to exist before the chat key can be made and wrapped. Recipients are
    // given only the transport key; they reach the chat key through the wrapped copy.
    symmetric_key transport;
    crypto.make_symmetric_key(current_user.get_encryption_key(crypto, sharer_key_index), transport);
    symmetric_key chat_key;
    crypto.make_symmetric_key(transport, chat_key);
    ClearBuffer wrapped;
    crypto.encrypt_symmetric_key_with_symmetric_key(transport, chat_key, wrapped);
    std::vector<vellumcrest_crypto_manager::shared_key> shared;
    // An opener who is the sole participant has no recipients. Sharing is then skipped, and the
    // empty result still matches the zero records in the count check.
    if (!recipients.empty()) {
        if (const vc::Status status = crypto.share_symmetric_key(transport, recipients, shared); !status)
            return vc::refuse(kSetSharedKey, "encryption key refused: " + status.reason());
    }
    // The loop below indexes shared by record position, so the counts must agree. Recipients and
    // records were filled in the same pass, which keeps their positions aligned.
    if (shared.size() != records.size())
        VC_FATAL_TEXT(kSetSharedKey, "shared key count");
    for (std::size_t index = 0; index < records.size(); ++index)
        records[index]->get_shared_key() = shared[index];
    // The loop skipped the opener's slot, which still holds kNoOpenIndex. verify_signature
    // compares this slot with the key index in the signature.
    key_indexes[static_cast<std::size_t>(open_index)] = sharer_key_index;

    names_ = std::move(sorted);
    open_index_ = open_index;
    key_indexes_ = std::move(key_indexes);
    wrapped_chat_key_ = wrapped;
    key_records_ = std::move(records);
    chat_key_ = chat_key;
    // Must follow the assignments above: calculate_digest is handed no session data, so it can
    // draw on the session only through its members.
    sign(crypto, current_user);
    return vc::Status::ok();
}

// Signs as the opener under the key index from get_key_index, the same source from which
// set_shared_key fills the opener's slot in key_indexes_.
void vellumcrest_chat_session::sign(vellumcrest_crypto_manager& crypto, vellumcrest_user& opener)
{
    // verify_signature computes its digest with the security level of the opener it fetches, so
    // both sides need the same level to arrive at the same digest.
    const std::int32_t level = opener.get_security_level();
    ClearBuffer digest;
    calculate_digest(crypto, level, digest);
    signature_.sign(crypto, level, opener.get_username(), opener.get_officename(), opener.get_key_index(),
                    kChatSessionDataSignature, vc::platform::unix_time_seconds(), digest,
                    opener.get_signing_key(crypto));
}

// Goes from the session's own consistency to the opener's user record and ends with the
// cryptographic check. Each step guards a value that a later step uses as an index or a key
// selector.
vc::Status vellumcrest_chat_session::verify_signature(const vellumcrest_user_source& users,
                                                      vellumcrest_crypto_manager& crypto)
{
    // Comes first because open_index_ is used below to index key_indexes_ and names_ with no
    // further range check.
    if (const vc::Status status = check_well_formed(); !status)
        return status;
    const auto open = static_cast<std::size_t>(open_index_);
    if (key_indexes_[open] != signature_.key_index)
        return vc::refuse(kVerifyChatSession, "invalid open user key index");
    // The signer must be the opener; a signature by another participant is refused here, even if
    // it would verify under that participant's key.
    if (signature_.signer_user_name != names_[open])
        return vc::refuse(kVerifyChatSession, "invalid username");
    const std::unique_ptr<vellumcrest_user> opener = users.fetch_user(names_[open]);
    if (opener == nullptr)
        return vc::refuse(kVerifyChatSession, "user not found");
    // The key index comes from the signature, so it is checked against the opener's key sets
    // before it selects a public key.
    if (!opener->is_valid_key_index(signature_.key_index))
        return vc::refuse(kVerifyChatSession, "invalid key index");
    const std::int32_t level = opener->get_security_level();
    if (!is_chat_session_security_level(level))
        return vc::refuse(kVerifyChatSession, "invalid security level");
    ClearBuffer digest;
    // The digest is recomputed from the session as it stands now, so a change to anything it
    // covers makes the verification below fail.
    calculate_digest(crypto, level, digest);
    if (!signature_.verify(crypto, level, digest, opener->get_signing_public_key(signature_.key_index)))
        return vc::refuse(kVerifyChatSession, "invalid signature");
    return vc::Status::ok();
}

// Reverses set_shared_key: the current user's record yields the transport key, which then unwraps
// the chat key. chat_key_ is written only after both steps succeed, so a refusal leaves its
// earlier value in place.
vc::Status vellumcrest_chat_session::fetch_key(vellumcrest_crypto_manager& crypto,
                                               const vellumcrest_user_source& users,
                                               vellumcrest_user& current_user)
{
    // Whatever verify_signature objected to, the caller gets the one reason "invalid signature"
    // under this function's name.
    if (!verify_signature(users, crypto))
        return vc::refuse(kFetchKey, "invalid signature");
    // The records follow the participants, skipping the opener (checked above).
    const std::int32_t position = find_participant(current_user.get_username());
    // The opener is refused along with non-participants, since no record was made for it.
    if (position < 0 || position == open_index_)
        return vc::refuse(kFetchKey, "missing key");
    // Positions after the opener move down by one. With three participants and open_index_ 1,
    // position 0 reads record 0 and position 2 reads record 1.
    const std::size_t record_index =
        static_cast<std::size_t>(position < open_index_ ? position : position - 1);
    const vellumcrest_object_key& record = *key_records_[record_index];
    const std::int32_t key_index = record.get_recipient_key_index();
    // The record's index selects both the private and the public key below, so it has to name one
    // of the user's own key sets first.
    if (!current_user.is_valid_key_index(key_index))
        return vc::refuse(kFetchKey, "invalid key index");
    symmetric_key transport;
    if (!crypto.receive_shared_symmetric_key(record.get_shared_key(),
                                             current_user.get_encryption_key(crypto, key_index),
                                             current_user.get_encryption_public_key(key_index), transport))
        return vc::refuse(kFetchKey, "key record does not open");
    symmetric_key chat_key;
    if (!crypto.decrypt_symmetric_key_with_symmetric_key(wrapped_chat_key_, transport, chat_key))
        return vc::refuse(kFetchKey, "chat key does not open");
    chat_key_ = chat_key;
    return vc::Status::ok();
}
