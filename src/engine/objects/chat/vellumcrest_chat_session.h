#pragma once
// The participants of a chat and the chat key (class tag 71, a serialized
// object, not a record). The participant who opens the chat makes a chat key,
// wraps it under a transport key, shares the transport key with every other
// participant (one key record each, in participant order) and signs the open
// index, the names with their key indexes and the wrapped chat key. The other
// participants check the session, recover the chat key with their own
// encryption key and encrypt and decrypt the chat's messages with it.
//
// Names are kept in the order the opener signed them (ascending, ignoring
// case) and always compared byte for byte: a participant is found by an
// exact scan, never by a search that assumes some order.
//
// Sessions arrive from other clients, so every check of a received session
// starts with check_well_formed, and whatever fails (a malformed session, an
// invalid signature, an unknown participant, a key or message that does not
// open or read) is refused with the logged reason. Fatal only for the
// program's own misuse while opening a chat: a current user who is not among
// the names, an empty or repeated name list, a session that already holds
// key records; and a null message to encrypt.
//
// The chat key lives only in memory, for the crypto session in which it was
// made or fetched: after a new crypto session the messages are refused until
// fetch_key runs again.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/keys/vellumcrest_object_key.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class vellumcrest_trust_source;
class vellumcrest_user;
class vellumcrest_user_source;

class vellumcrest_chat_session : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 71;
    static constexpr std::int32_t kNoOpenIndex = -1;
    using symmetric_key =
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data>;
    using key_records_type = std::vector<std::unique_ptr<vellumcrest_object_key>>;

    vellumcrest_chat_session() = default;
    vellumcrest_chat_session(const vellumcrest_chat_session&) = delete;
    vellumcrest_chat_session& operator=(const vellumcrest_chat_session&) = delete;
    ~vellumcrest_chat_session() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // --- Fields as they travel ------------------------------------------------
    // A value the client and the server attach to the session; not read here.
    std::uint64_t get_session_value() const { return session_value_; }
    void set_session_value(std::uint64_t value) { session_value_ = value; }
    // The opener's position in the participant list; kNoOpenIndex while new.
    std::int32_t get_open_index() const { return open_index_; }
    void set_open_index(std::int32_t index) { open_index_ = index; }
    // Participant names in the signed order.
    std::vector<std::string>& participant_names() { return names_; }
    const std::vector<std::string>& participant_names() const { return names_; }
    // Per participant, the key index of the encryption key the chat key was
    // shared for; the opener's entry is the index of its signing key set.
    std::vector<std::int32_t>& key_indexes() { return key_indexes_; }
    const std::vector<std::int32_t>& key_indexes() const { return key_indexes_; }
    // The chat key wrapped under the transport key.
    ClearBuffer& wrapped_chat_key() { return wrapped_chat_key_; }
    const ClearBuffer& wrapped_chat_key() const { return wrapped_chat_key_; }
    // One per participant other than the opener, in participant order: the
    // transport key shared for that participant.
    key_records_type& key_records() { return key_records_; }
    const key_records_type& key_records() const { return key_records_; }
    vellumcrest_digital_signature& signature() { return signature_; }
    const vellumcrest_digital_signature& signature() const { return signature_; }

    // --- Participants -----------------------------------------------------------
    // The opener's name: fatal for a new session (no opener yet); empty when
    // the open index of a received session addresses no participant.
    std::string get_open_username() const;
    // A participant name equal to name byte for byte.
    bool has_participant(const std::string& name) const;
    // Deletes every key record.
    void remove_all_keys() { key_records_.clear(); }

    // Refused unless the open index addresses a participant, every name is
    // non-empty and appears once, there are as many key indexes as names, and
    // there is one key record per participant other than the opener, in
    // participant order, each for that participant and from the opener with
    // the key indexes the lists name.
    vc::Status check_well_formed() const;

    // --- Opening and joining -------------------------------------------------------
    // Opens the chat as the current user (its master keys open in this
    // session): the names sorted ignoring case, the transport key shared for
    // each other participant's encryption key valid at key_timestamp, a new
    // chat key wrapped under it and kept, and the session signed. Refused,
    // with the session unchanged, for a participant the users do not hold
    // ("user not found") or without a key set valid at the timestamp
    // ("missing key"), or an encryption key the sharing refuses.
    vc::Status set_shared_key(vellumcrest_crypto_manager& crypto, vellumcrest_user& current_user,
                              const std::vector<std::string>& names, std::int64_t key_timestamp,
                              const vellumcrest_user_source& users);
    // Signs the open index, names, key indexes and wrapped chat key as the
    // opener (its master keys open) with its newest signing key.
    void sign(vellumcrest_crypto_manager& crypto, vellumcrest_user& opener);
    // The hash of the security level's curve over the open index (4 bytes
    // little-endian), each name followed by its key index (4 bytes), and the
    // wrapped chat key: what the opener signs.
    void calculate_digest(vellumcrest_crypto_manager& crypto, std::int32_t security_level,
                          ClearBuffer& out) const;

    // Checks the session, then the opener's signature through the users.
    vc::Status verify_signature(const vellumcrest_user_source& users, vellumcrest_crypto_manager& crypto);
    // Joins the chat as the current user (its master keys open): checks the
    // signature, opens the current user's key record and unwraps the chat key
    // for this crypto session. Refused, the chat key unchanged, for an
    // invalid session or signature, a user without a key record ("missing
    // key"), or a key that does not open.
    vc::Status fetch_key(vellumcrest_crypto_manager& crypto, const vellumcrest_user_source& users,
                         vellumcrest_user& current_user);
    // The weakest trust level among the participants as the trust source
    // sees them; a participant whose newest key index is not the one the
    // chat key was shared for (or signed with) counts as Untrusted, and so
    // does a participant the source lacks. A session check_well_formed
    // refuses is Untrusted (logged).
    std::int32_t get_trust_level(vellumcrest_trust_source& trust) const;

    // --- Messages --------------------------------------------------------------------
    // True when the chat key was made or fetched in the manager's open session.
    bool has_chat_key(vellumcrest_crypto_manager& crypto) const;
    // The object (required) serialized and encrypted with the chat key.
    // Refused without a chat key of the current crypto session.
    vc::Status set_object_with_key(vellumcrest_crypto_manager& crypto, vellumcrest_serialized_object* object,
                                   ClearBuffer& out) const;
    // A message back, read with the builder and required to be of the class
    // tag. Refused (out null) without a chat key of the current crypto
    // session, or for a message that does not decrypt or read.
    vc::Status get_object_with_key(vellumcrest_crypto_manager& crypto, const ClearBuffer& encrypted,
                                   vellumcrest_object_builder builder, std::uint32_t expected_class_tag,
                                   std::unique_ptr<vellumcrest_serialized_object>& out) const;

private:
    // The participant's position by exact comparison, or -1.
    std::int32_t find_participant(const std::string& name) const;
    // Refused, naming the function, without a chat key of the current session.
    vc::Status check_chat_key(vellumcrest_crypto_manager& crypto, const char* function) const;

    std::uint64_t session_value_ = 0;
    std::int32_t open_index_ = kNoOpenIndex;
    std::vector<std::string> names_;
    std::vector<std::int32_t> key_indexes_;
    ClearBuffer wrapped_chat_key_;
    key_records_type key_records_;
    vellumcrest_digital_signature signature_;
    symmetric_key chat_key_;
};
