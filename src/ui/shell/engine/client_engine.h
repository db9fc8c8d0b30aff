/*
 * Lets shell code written against EnginePort drive a single vellumcrest_client. Results come back
 * by two routes: queries and local edits fill reference parameters before they return, while calls
 * that start server work hand back a request_id whose data is collected later through
 * pop_request_data. A typical change therefore edits a user record or serialized object in place
 * first and then passes it to a request call. Where a yes-or-no answer has its own output
 * parameter, the bool return tells whether the call was accepted and the parameter carries the
 * answer, so a caller has to look at both.
 */
#pragma once
// The program's EnginePort: every call goes to the engine facade it was
// given, which outlives the adapter. The one place in the user interface
// that includes the facade. Calls the facade does not offer yet answer
// false (refused), touching nothing.
#include "ui/shell/ports/engine_port.h"

// A forward declaration is enough because the class holds and returns the client by reference.
// Calling a member on it or storing it by value here would need the full definition, and would
// pull the facade into whatever includes this header.
class vellumcrest_client;

namespace vc::shell {

// Holds no state besides the client reference, so two adapters built on the same client see the
// same session. It declares no destructor: destroying the adapter neither closes the session nor
// frees the client.
class ClientEngine : public EnginePort
{
public:
    // Explicit, so a client is not silently turned into an adapter at a call site. The parameter
    // is a non-const reference, which refuses a temporary, but the compiler does not check that a
    // named client lives long enough.
    explicit ClientEngine(vellumcrest_client& client) : client_(client) {}

    // Not marked override: code that holds an EnginePort cannot reach the facade this way, only
    // code that knows the concrete ClientEngine. Calls made through the returned reference act on
    // the same session as the port's own methods.
    vellumcrest_client& client() { return client_; }

    void set_callbacks(const vellumcrest_client_callbacks& callbacks) override;
    bool open(std::int32_t proxy_type, const std::string& proxy_host, std::int32_t proxy_port,
              const std::string& proxy_user_name, const std::string& proxy_password,
              const std::string& server_host, std::int32_t server_port, std::int32_t keep_alive_timeout,
              const std::string& data_directory, bool reset_local_database, const std::string& user_name,
              const std::string& office_name, const ObfuscatedString& passphrase) override;
    // Supplies the detail that open's plain bool cannot carry. Read held_elsewhere and reason
    // after a failed open, and only when this call itself returns true.
    bool get_open_refusal(bool& held_elsewhere, std::string& reason) const override;
    bool start_online() override;
    void stop_online() override;
    bool start_offline() override;
    void stop_offline() override;
    void end_session(const std::string& reason) override;
    std::string get_session_end_reason() const override;
    std::string get_login_refusal() const override;
    std::int32_t get_state() const override;
    bool is_storing_at_session_end() const override;
    bool is_session_ready() const override;
    bool is_online() const override;
    bool is_offline() const override;
    void unblock_notifications() override;
    bool get_server_info(std::int32_t& protocol_version, std::int32_t& minimum_client_version,
                         std::int32_t& latest_client_version, std::string& latest_client_comment,
                         std::string& client_update_link, std::string& server_text) override;
    // Ownership of the record passes to the caller through the unique_ptr. If the pointer already
    // holds a record, assigning the new one destroys the old, so references into the earlier
    // record must not be kept across the call.
    bool get_current_user(std::unique_ptr<vellumcrest_user>& user) override;
    bool get_current_user_private_data(std::unique_ptr<vellumcrest_serialized_object>& options) override;
    bool get_local_office_data(std::int32_t& security_level,
                               std::unique_ptr<vellumcrest_serialized_object>& policy,
                               vellumcrest_digital_signature& signature) override;
    // Has the same three outputs as get_local_office_data plus a refusal text, for callers that
    // need to tell the user why nothing could be read.
    bool read_local_office_data(std::int32_t& security_level,
                                std::unique_ptr<vellumcrest_serialized_object>& policy,
                                vellumcrest_digital_signature& signature, std::string& refusal) override;
    // These timestamps are unsigned 64-bit, while the key and user timestamps passed to other
    // calls here are signed. Convert deliberately before comparing the two kinds, since a negative
    // signed value turns into a very large unsigned one.
    bool get_last_known_timestamps(std::uint64_t& object_timestamp,
                                   std::uint64_t& private_data_timestamp) override;
    bool get_local_user_info(const std::string& user_name, std::unique_ptr<vellumcrest_user>& user) override;
    bool get_local_users_info(std::unique_ptr<vellumcrest_user_info>& users) override;
    bool get_local_share_groups(std::unique_ptr<vellumcrest_share_groups>& groups) override;
    bool get_usernames(std::vector<std::string>& names) override;
    bool get_online_usernames(std::vector<std::string>& names) override;
    bool get_object_ids(std::uint32_t kind, std::vector<std::int64_t>& ids) override;
    bool get_object_info(std::int64_t object_id, std::uint32_t flags, vellumcrest_object_info& info) override;
    bool get_unverified_object_summaries(const std::vector<std::int64_t>& object_ids,
                                         std::vector<vellumcrest_object_summary>& out) override;
    bool check_object_signatures_ahead(const std::vector<std::int64_t>& object_ids) override;
    bool keep_verified_signatures() override;
    bool get_combined_share_list(const std::vector<std::int64_t>& object_ids,
                                 vellumcrest_object_share_list& out) override;
    bool get_united_share_list(const std::vector<std::int64_t>& object_ids,
                               vellumcrest_object_share_list& out) override;
    // Fills the identifier that fetch_matching_object_unique_id takes as input, so the two are
    // used in this order: build the identifier, then look for an object that already carries it.
    bool make_object_unique_id(vellumcrest_object_unique_id& unique_id,
                               const std::vector<std::string>& text_parts) override;
    bool fetch_matching_object_unique_id(const vellumcrest_object_unique_id& unique_id,
                                         std::int64_t& object_id) override;
    // The raw pointer carries no length of its own, so the caller must provide room for at least
    // count bytes: a count of 32 needs a 32-byte buffer.
    bool generate_random(std::uint32_t count, bool non_zero, std::uint8_t* out) override;
    bool test_delta(std::int64_t object_id, const vc::platform::File& file, bool& worthwhile) override;
    // In this group of permission queries a true return with allowed false is a real "no", while a
    // false return is no answer at all. A variable set to true before a refused call can still
    // read true afterwards, so test the return value before allowed.
    bool can_lock_object(std::int64_t object_id, bool& allowed) override;
    bool can_override_object_lock(std::int64_t object_id, bool& allowed) override;
    bool can_modify_object_metadata(std::int64_t object_id, bool& allowed) override;
    bool can_modify_object_properties(std::int64_t object_id, bool& allowed) override;
    bool can_modify_object_share_list(std::int64_t object_id, bool& allowed) override;
    bool can_delete_object(std::int64_t object_id, bool& allowed) override;
    // As numbers, 0x1c0 is 0x100 + 0x80 + 0x40 and shares no bit with 0x200, so the answer of one
    // query cannot stand in for the other.
    bool has_object_permissions_0x1c0(std::int64_t object_id, bool& allowed) override;
    bool has_object_permission_0x200(std::int64_t object_id, bool& allowed) override;
    bool user_has_null_key(bool& answer) override;
    bool user_has_recovered_key(bool& answer) override;
    bool is_user_account_recovery_threshold_exceeded(bool& answer) override;
    // Key lifetime is counted in months, but user_has_expired_passphrase counts its maximum age in
    // days. Both are plain 32-bit integers, so a mix-up compiles: 12 is a year here and less than
    // two weeks there.
    bool user_has_expired_key(std::int32_t key_lifetime_months, bool& answer) override;
    bool user_has_obsolete_passphrase(const ClearBuffer& policy, bool& answer) override;
    bool user_has_expired_passphrase(std::int32_t maximum_age_days, bool& answer) override;
    bool user_requires_password_reset_enrollment(bool required, bool& answer) override;
    bool user_requires_account_recovery_enrollment(bool required, std::int32_t threshold,
                                                   std::int32_t agent_count, bool& answer) override;
    bool set_security_level() override;
    // A mismatch is reported through equal, not through the return value. Treating a true return
    // as "the passphrase matches" would accept a wrong one.
    bool check_current_user_passphrase(const ObfuscatedString& passphrase, bool& equal) override;
    bool get_current_user_passphrase(ObfuscatedString& out) override;
    // Works on the caller's record, which is why user is non-const. Submitting the changed record
    // is a separate step through one of the request calls that take a const vellumcrest_user.
    bool set_user_passphrase(vellumcrest_user& user, std::int32_t maximum_age_days, const ClearBuffer& policy,
                             const ObfuscatedString& new_passphrase) override;
    bool make_user_key_set(vellumcrest_user& user, std::int32_t security_level,
                           std::int32_t key_expiry_months) override;
    // Questions and answers are tied together by position alone. Keep both vectors the same length
    // and in the same order, so that answers[0] belongs to questions[0].
    bool split_user_encryption_master_key_for_password_reset(
        vellumcrest_user& user, const std::vector<ObfuscatedString>& questions,
        const std::vector<ObfuscatedString>& answers) override;
    // The changed flag tells the caller whether the record was altered and so whether there is
    // anything to submit. It is separate from the return value, since a successful call may find
    // nothing to do.
    bool redistribute_password_reset_data(vellumcrest_user& user, bool& changed) override;
    bool clear_password_reset_data(vellumcrest_user& user) override;
    bool disclose_account_recovery_split(vellumcrest_user& target,
                                         const std::vector<std::string>& coordinator_names,
                                         std::int64_t coordinator_key_timestamp) override;
    bool remove_disclosed_account_recovery_splits(vellumcrest_user& user, bool& changed) override;
    // Returns a vc::Status instead of a bool, so callers must not handle it like the neighbouring
    // calls; further detail comes back in outcome.
    vc::Status recover_user_encryption_master_key_by_account_recovery(
        vellumcrest_user& target, const ObfuscatedString& new_passphrase,
        vellumcrest_account_recovery_outcome& outcome) override;
    bool store_local_persistent_state(std::int32_t kind, vellumcrest_serialized_object& state) override;
    // The source stream is taken by value, so the caller moves it in and is left with an empty
    // pointer even when the call fails; a retry needs a new stream. The cancel flag stays the
    // caller's and is read-only here; being atomic, it can be set from another thread while the
    // call runs, and it must outlive the call. The data value is a bare integer, so if it carries
    // an address, the caller keeps that object alive.
    bool set_local_persistent_state(std::int32_t kind, vellumcrest_serialized_object& state, bool stream_mode,
                                    std::unique_ptr<ConstructorInputStream> source,
                                    const std::atomic<bool>* cancel,
                                    vellumcrest_notification_callback progress, std::uintptr_t data,
                                    bool& stream_dropped, std::string& error_text) override;
    // The destination stream is moved in like the source stream of set_local_persistent_state, but
    // there is no cancel flag, so a caller cannot ask for a stop through this signature.
    bool get_local_persistent_state(std::int32_t kind, std::unique_ptr<vellumcrest_serialized_object>& state,
                                    std::unique_ptr<OutputStream> destination,
                                    vellumcrest_notification_callback progress, std::uintptr_t data,
                                    std::string& error_text) override;
    // Takes the record as const: edits must be finished before this point. A true return means the
    // request was accepted, not that the server has applied it; keep request_id to match the later
    // result.
    bool request_modify_current_user(const vellumcrest_user& user, std::int32_t& request_id) override;
    bool request_change_user_status(const std::string& status_text, std::int32_t& request_id) override;
    bool request_modify_current_user_private_data(vellumcrest_serialized_object& options,
                                                  std::int32_t& request_id) override;
    bool request_set_office_data(std::int32_t security_level, vellumcrest_serialized_object& policy,
                                 std::int32_t& request_id) override;
    bool request_modify_current_user_and_office_data(const vellumcrest_user& user,
                                                     std::int32_t security_level,
                                                     vellumcrest_serialized_object& policy,
                                                     std::int32_t& request_id) override;
    bool request_set_user_key_signatures(const key_signatures& signatures, std::int32_t& request_id) override;
    // The passphrases go in through a pointer to a non-const vector, so the call is able to alter
    // the caller's copy. Do not rely on its contents afterwards.
    bool enqueue_manage_users(const user_records& users, std::vector<ObfuscatedString>* passphrases,
                              std::int32_t& request_id) override;
    bool request_set_share_groups(const vellumcrest_share_groups& groups, std::int32_t& request_id) override;
    bool request_get_user_key_recovery_material(const std::string& user_name, std::int64_t user_timestamp,
                                                std::int32_t& request_id) override;
    bool request_recover_user_key(const vellumcrest_user& user, std::int32_t& request_id) override;
    bool request_disclose_user_key_recovery_material(const vellumcrest_user& user,
                                                     std::int32_t& request_id) override;
    bool enqueue_set_object_private_data(const private_data_parameters& parameters,
                                         std::int32_t& request_id) override;
    bool enqueue_create_objects(const create_parameters& parameters, std::int32_t& request_id) override;
    bool enqueue_modify_object_metadata(const metadata_parameters& parameters,
                                        std::int32_t& request_id) override;
    bool enqueue_modify_object_share_lists(const share_list_parameters& parameters,
                                           std::int32_t& request_id) override;
    bool request_lock_objects(const std::vector<std::int64_t>& object_ids, std::int32_t& request_id) override;
    bool request_unlock_objects(const std::vector<std::int64_t>& object_ids,
                                std::int32_t& request_id) override;
    bool request_delete_objects(const std::vector<std::int64_t>& object_ids,
                                std::int32_t& request_id) override;
    bool request_unshare_objects(const std::vector<std::int64_t>& object_ids,
                                 std::int32_t& request_id) override;
    // Gives back two numbers with different uses: version_id names the version in later version
    // calls, while request_id identifies this request. The metadata and private_data pointers are
    // raw, so no ownership passes through them.
    bool request_create_object_version(std::int64_t object_id, bool keep_locked, std::uint32_t first_value,
                                       std::uint32_t second_value, vellumcrest_serialized_object* metadata,
                                       vellumcrest_serialized_object* private_data, std::uint32_t& version_id,
                                       std::int32_t& request_id) override;
    // The entries of version_ids and metadata correspond by position: for versions 3 and 5,
    // metadata[0] goes with 3 and metadata[1] with 5. A single private_data object serves the
    // whole request.
    bool request_modify_object_version_metadata(std::int64_t object_id, bool keep_locked,
                                                const std::vector<std::uint32_t>& version_ids,
                                                const std::vector<vellumcrest_serialized_object*>& metadata,
                                                vellumcrest_serialized_object* private_data,
                                                std::int32_t& request_id) override;
    bool request_rollback_object_version(std::int64_t object_id, bool keep_locked, std::uint32_t version_id,
                                         vellumcrest_serialized_object* private_data,
                                         std::int32_t& request_id) override;
    // Because bool and integers convert into each other, swapping keep_locked and version_id still
    // compiles: passing 7 and then true gives keep_locked true and version_id 1. The content
    // stream is moved in, so the caller cannot reuse it after a refusal.
    bool request_upload_object_version(std::int64_t object_id, bool keep_locked, std::uint32_t version_id,
                                       bool no_delta, std::unique_ptr<ConstructorInputStream> content,
                                       std::int32_t& request_id) override;
    // Addressed by object, not by request_id, so a caller can abort without having kept the id. It
    // also means the call cannot single out one of several uploads for the same object.
    bool abort_request_upload_object_version(std::int64_t object_id) override;
    bool request_download_object_versions(std::int64_t object_id, std::int32_t& request_id) override;
    bool abort_request_download_object_versions(std::int64_t object_id) override;
    bool desynchronize_object_versions(std::int64_t object_id) override;
    // There is no request_id: the result comes from the call itself, with progress through
    // callback. Check download_needed as well as the return value, as it tells the caller to fetch
    // versions with request_download_object_versions before trying again. The outputs are moved
    // in, so a second attempt needs a new array.
    bool reconstruct_version(std::int64_t object_id, std::uint32_t version_id, bool as_full_version,
                             std::unique_ptr<OutputStreamArray> outputs,
                             vellumcrest_notification_callback callback, std::uintptr_t data,
                             const std::atomic<bool>* cancel, bool& download_needed) override;
    // The items vector is non-const because results are written into the caller's own entries; it
    // should not be read or changed by another thread during the search.
    bool search_versions_content(std::vector<vellumcrest_content_search_item>& items,
                                 const std::vector<std::string>& terms, bool case_sensitive,
                                 const std::atomic<bool>* cancel) override;
    bool request_open_chat(const std::vector<std::string>& participants, std::int64_t key_timestamp,
                           std::int32_t& request_id) override;
    bool request_chat_message(std::int64_t chat_id, vellumcrest_serialized_object& line,
                              std::int32_t& request_id) override;
    bool request_leave_chat(std::int64_t chat_id, std::int32_t& request_id) override;
    // Hands the data over to the caller, so one place should collect it and pass it on. Request
    // and notification ids are both plain 32-bit integers, and the compiler will not notice one
    // given to the wrong pop call.
    bool pop_request_data(std::int32_t id, std::unique_ptr<vellumcrest_client_request_data>& out) override;
    bool pop_notification_data(std::int32_t id,
                               std::unique_ptr<vellumcrest_client_notification_data>& out) override;
    bool take_office_policy_notice(std::int32_t id, vellumcrest_office_policy_notice& out) override;
    bool change_user_passphrase_policy_snapshot(vellumcrest_user& user, const ClearBuffer& policy) override;
    bool get_key_set_fingerprint(const vellumcrest_key_set& key_set, std::string& hex_text,
                                 std::string& word_text) override;
    bool lookup_username(const std::string& user_name, std::string& full_name) override;
    // For the signature checks that follow, success means the check could be made, and verified
    // holds its outcome. Show a signature as good only when both are true.
    bool verify_office_data_signature(bool& verified) override;
    bool verify_share_group_signature(const std::string& group_name, bool& verified) override;
    // Checks a record inside the groups object the caller passes, selected by index, whereas
    // verify_share_group_signature is given just a group name. This form suits a list being shown
    // or edited.
    bool verify_share_group_record_signature(const vellumcrest_share_groups& groups, std::int32_t index,
                                             bool& verified) override;
    bool verify_object_part_signature(std::int64_t object_id, const vellumcrest_object_signed_part& part,
                                      const vellumcrest_digital_signature& shown, bool& verified) override;
    bool sign_user_key_set(vellumcrest_user& user, std::int32_t kind,
                           std::unique_ptr<vellumcrest_user_key_signature>& signature) override;
    // Writes its results into the users object it is given, such as one obtained from
    // get_local_users_info, so lists drawn from that object need refreshing afterwards.
    bool calculate_trust(vellumcrest_user_info& users, bool verify) override;
    bool get_password_reset_questions_and_answers(const vellumcrest_user& user,
                                                  std::vector<ObfuscatedString>& questions,
                                                  std::vector<ObfuscatedString>& answers) override;
    bool make_pseudorandom_permutation(std::int32_t count, std::vector<std::int32_t>& out) override;
    // Passphrases and times are parallel lists: times[i] belongs to passphrases[i]. Sorting or
    // trimming one without the other breaks the pairing.
    bool get_user_passphrase_history(const vellumcrest_user& user, std::vector<ObfuscatedString>& passphrases,
                                     std::vector<std::uint64_t>& times) override;
    bool get_password_reset_questions(const vellumcrest_user& target,
                                      std::vector<ObfuscatedString>& questions) override;
    // Wrong answers show up as correct being false, not as a failed call. Unlike
    // recover_user_encryption_master_key_by_password_reset, it takes the target as const, so it
    // can be used to test answers before a new passphrase is set.
    bool check_password_reset_questions_and_answers(const vellumcrest_user& target,
                                                    const std::vector<ObfuscatedString>& questions,
                                                    const std::vector<ObfuscatedString>& answers,
                                                    bool& correct) override;
    bool make_temporary_passphrase(ObfuscatedString& out) override;
    vc::Status recover_user_encryption_master_key_by_password_reset(
        vellumcrest_user& target, const std::vector<ObfuscatedString>& questions,
        const std::vector<ObfuscatedString>& answers, const ObfuscatedString& new_passphrase) override;
    // The number of agents is passed twice, as agent_count and as the length of agent_names, so
    // the caller keeps them in step: three names go with a count of 3. A threshold above the count
    // could not be met.
    bool enroll_in_account_recovery(vellumcrest_user& user, std::int32_t threshold, std::int32_t agent_count,
                                    const std::vector<std::string>& agent_names,
                                    std::int64_t key_timestamp) override;

private:
    // Being a reference, it cannot be empty or pointed at another client later, and it makes the
    // adapter non-assignable. The const of a method does not extend to the client behind it, so a
    // const override can still call non-const facade methods.
    vellumcrest_client& client_;
};

} // namespace vc::shell
