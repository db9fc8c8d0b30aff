// The office data and the share groups of the database: signed by the
// current local user when it builds them, stored only when they verify, and
// checked again the first time they are read after every load. Office data
// never goes back to an earlier signature, and the database remembers whose
// office data it took.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/office/vellumcrest_office_data_history.h"
#include "engine/database/office/vellumcrest_office_signers.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/records/vellumcrest_global_values.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "platform/vc_clock.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The share groups that are not covered by the set signature carry signatures
// of their own, which are checked as well.
constexpr bool kVerifyUncoveredGroups = true;

} // namespace

// Incoming data passes its checks (present, signer's role, signature, and for office data also
// readability and time) before a transaction opens, so a refusal writes nothing. Readers go
// through check_stored_office_data or check_stored_share_groups, which verify the loaded record
// once and set a flag, and then hand out what they fetch. The hash methods work on the record in
// memory without that step. The signer list in global_values_ links the office data setter with
// the two history methods, which carry it and the newest policy into a fresh database.
void vellumcrest_database::sign_office_data(vellumcrest_crypto_manager& crypto, vellumcrest_office_data& data)
{
    CriticalSectionLock held(&critical_section_);
    // The signer is fetched and used under one hold of the lock. The overload below takes the same
    // lock again, so it has to allow re-entry by its holder.
    sign_office_data(crypto, data, fetch_current_local_user());
}

void vellumcrest_database::sign_office_data(vellumcrest_crypto_manager& crypto, vellumcrest_office_data& data,
                                            vellumcrest_user& signer)
{
    CriticalSectionLock held(&critical_section_);
    std::int64_t time = vc::platform::unix_time_seconds();
    // Data signed earlier than the stored copy would be refused by this very
    // client (and every other one that holds the stored copy).
    if (office_data_->is_present() && office_data_->get_signature().time < INT64_MAX)
        time = std::max(time, office_data_->get_signature().time + 1);
    data.sign(crypto, signer, time);
}

// For callers that do not need to know whether the signer is new; the answer is dropped.
vc::Status vellumcrest_database::set_local_office_data(vellumcrest_crypto_manager& crypto,
                                                       vellumcrest_object_builder builder,
                                                       std::uint32_t policy_class_tag,
                                                       vellumcrest_office_data& data)
{
    bool new_signer = false;
    return set_local_office_data(crypto, builder, policy_class_tag, data, new_signer);
}

// new_signer becomes true only when a policy was already held and its list lacks this signer. In
// an empty database, data from A gives false; data from B after that gives true, and more data
// from B gives false again. It stays false on every refusal.
vc::Status vellumcrest_database::set_local_office_data(vellumcrest_crypto_manager& crypto,
                                                       vellumcrest_object_builder builder,
                                                       std::uint32_t policy_class_tag,
                                                       vellumcrest_office_data& data, bool& new_signer)
{
    constexpr const char* kFunction = "vellumcrest_database::set_local_office_data";
    new_signer = false;
    CriticalSectionLock held(&critical_section_);
    if (!data.is_present())
        return vc::refuse(kFunction, "no office data");
    // Until the signature verifies below, the signer's name is only a claim. The role check and
    // the signature check are both needed: one says the named user may sign, the other that this
    // user did.
    if (vc::Status status =
            vc::database::check_office_officer(*this, kFunction, data.get_signature().signer_user_name);
        !status)
        return status;
    if (vc::Status status = data.verify_signature(crypto, users()); !status)
        return vc::refuse(kFunction, status.reason());
    // A signed policy can still be one this program cannot read (another
    // client's class, damaged bytes); stored, it would be refused at every
    // login.
    const ClearBuffer& policy = data.get_policy();
    // Filled only to prove that the policy parses, then discarded; get_local_office_data parses
    // the stored bytes again for its caller.
    std::unique_ptr<vellumcrest_serialized_object> read;
    if (vc::Status status = try_serialize_object_from_array(
            static_cast<std::uint32_t>(policy.GetSize()), policy.GetData(), builder, policy_class_tag, read);
        !status)
        return vc::refuse(kFunction, "the policy does not read: " + status.reason());
    const std::string& signer = data.get_signature().signer_user_name;
    // A reference to the live list, so remember changes the record in memory at once. Keep its
    // calls after the last refusal, or a refused policy would leave its signer in the list.
    std::vector<std::string>& signers = global_values_->office_data_signers;
    const auto remember = [&signers](const std::string& name) {
        if (std::find(signers.begin(), signers.end(), name) != signers.end())
            return false;
        signers.push_back(name);
        return true;
    };
    const bool had_policy = office_data_->is_present();
    // The signature covers its time; the office assigns nothing in it.
    const std::int64_t signed_at = data.get_signature().time;
    // An equal time passes, so the same data can be stored again. With 1000 stored, 999 is refused
    // while 1000 and 1001 go on to the clock check.
    if (had_policy && signed_at < office_data_->get_signature().time)
        return vc::refuse(kFunction, "the office data signed by " + signer + " on " +
                                         LongDateTimeFormat(signed_at) +
                                         " is older than the stored one, signed on " +
                                         LongDateTimeFormat(office_data_->get_signature().time));
    // A policy stored with a time far in the future would make every later one with an honest time
    // count as older. A lead of exactly the tolerance still passes. Testing signed_at > now first
    // means the difference is only taken when it is positive.
    if (const std::int64_t now = vc::platform::unix_time_seconds();
        signed_at > now && signed_at - now > kOfficeDataClockToleranceSeconds)
        return vc::refuse(kFunction,
                          "the office data signed by " + signer + " on " + LongDateTimeFormat(signed_at) +
                              " is dated ahead of this computer's clock, now " + LongDateTimeFormat(now));
    // A database from before the signers were kept knows only the signer of
    // the policy it holds.
    bool signers_changed = had_policy && remember(office_data_->get_signature().signer_user_name);
    const bool first_time = remember(signer);
    signers_changed = signers_changed || first_time;
    new_signer = had_policy && first_time;
    // The policy and the signer list go into one transaction, so that they are stored together.
    begin_transaction();
    write_office_data(data);
    if (signers_changed)
        store_global_values();
    commit_transaction();
    return vc::Status::ok();
}

// Takes no lock itself; get_local_office_data calls it with the lock held. Missing data counts as
// ok. The flag is set only after a success, so a failed check is repeated at the next read.
vc::Status vellumcrest_database::check_stored_office_data(vellumcrest_crypto_manager& crypto)
{
    if (!office_data_->is_present() || office_data_checked_)
        return vc::Status::ok();
    if (vc::Status status = office_data_->verify_signature(crypto, users()); !status)
        return vc::refuse("vellumcrest_database::get_local_office_data", status.reason());
    office_data_checked_ = true;
    return vc::Status::ok();
}

// The three results are assigned only after the last possible refusal, so a refused call leaves
// the caller's values as they were. With no office data stored the call still succeeds, giving
// kNoPolicyNumber and a null policy.
vc::Status vellumcrest_database::get_local_office_data(vellumcrest_crypto_manager& crypto,
                                                       vellumcrest_object_builder builder,
                                                       std::uint32_t policy_class_tag,
                                                       std::int32_t& policy_number,
                                                       std::unique_ptr<vellumcrest_serialized_object>& policy,
                                                       vellumcrest_digital_signature& signature)
{
    CriticalSectionLock held(&critical_section_);
    require_open("vellumcrest_database::get_local_office_data");
    if (vc::Status status = check_stored_office_data(crypto); !status)
        return status;
    const std::unique_ptr<vellumcrest_office_data> stored = fetch_office_data();
    std::unique_ptr<vellumcrest_serialized_object> read;
    if (stored->is_present()) {
        const ClearBuffer& bytes = stored->get_policy();
        if (vc::Status status =
                try_serialize_object_from_array(static_cast<std::uint32_t>(bytes.GetSize()), bytes.GetData(),
                                                builder, policy_class_tag, read);
            !status)
            return vc::refuse("vellumcrest_database::get_local_office_data", status.reason());
    }
    policy_number =
        stored->is_present() ? stored->get_policy_number() : vellumcrest_office_data::kNoPolicyNumber;
    policy = std::move(read);
    signature = stored->get_signature();
    return vc::Status::ok();
}

// The record is hashed as it stands, present or not, and a result here does not mean that its
// signature was verified.
void vellumcrest_database::get_local_office_data_hash(vellumcrest_crypto_manager& crypto, ClearBuffer& out)
{
    CriticalSectionLock held(&critical_section_);
    require_open("vellumcrest_database::get_local_office_data_hash");
    office_data_->calculate_hash(crypto, out);
}

// Const: a holder missing from the list is added to the returned history only, while
// global_values_ stays as it is. The list there is completed by the next set_local_office_data.
vellumcrest_office_data_history vellumcrest_database::fetch_office_data_history() const
{
    CriticalSectionLock held(&critical_section_);
    require_open("vellumcrest_database::fetch_office_data_history");
    vellumcrest_office_data_history history;
    office_data_->copy(history.newest);
    history.signers = global_values_->office_data_signers;
    // A database from before the signers were kept knows only the signer of
    // the policy it holds.
    const std::string& holder = office_data_->get_signature().signer_user_name;
    if (office_data_->is_present() &&
        std::find(history.signers.begin(), history.signers.end(), holder) == history.signers.end())
        history.signers.push_back(holder);
    return history;
}

// Expects a history made by fetch_office_data_history and does not repeat the checks of
// set_local_office_data. Once a policy is carried over, that method again refuses older data and
// reports signers outside the list as new.
void vellumcrest_database::start_office_data_history(const vellumcrest_office_data_history& history)
{
    constexpr const char* kFunction = "vellumcrest_database::start_office_data_history";
    CriticalSectionLock held(&critical_section_);
    require_open(kFunction);
    // Both must still be empty, because the code below replaces the policy and the whole list
    // instead of merging them.
    VC_CHECK(!office_data_->is_present() && global_values_->office_data_signers.empty(), kFunction);
    begin_transaction();
    if (history.newest.is_present())
        write_office_data(history.newest);
    global_values_->office_data_signers = history.signers;
    store_global_values();
    commit_transaction();
}

void vellumcrest_database::sign_share_groups(vellumcrest_crypto_manager& crypto,
                                             vellumcrest_share_groups& groups)
{
    CriticalSectionLock held(&critical_section_);
    groups.sign(crypto, fetch_current_local_user());
}

// The set may come back changed: verify_signature drops the own signatures of covered groups. What
// is written is the set as the check left it.
vc::Status vellumcrest_database::set_local_share_groups(vellumcrest_crypto_manager& crypto,
                                                        vellumcrest_share_groups& groups)
{
    constexpr const char* kFunction = "vellumcrest_database::set_local_share_groups";
    CriticalSectionLock held(&critical_section_);
    if (!groups.is_valid())
        return vc::refuse(kFunction, "no share groups");
    // Covers the signer of the set and of each uncovered group, the same signatures that the
    // verification below goes through.
    if (vc::Status status = vc::database::check_share_groups_officers(*this, kFunction, groups); !status)
        return status;
    if (vc::Status status = groups.verify_signature(crypto, users(), {}, kVerifyUncoveredGroups); !status)
        return vc::refuse(kFunction, status.reason());
    begin_transaction();
    write_share_groups(groups);
    commit_transaction();
    return vc::Status::ok();
}

// Works like check_stored_office_data: the caller holds the lock, an invalid set counts as ok, and
// only a success is remembered.
vc::Status vellumcrest_database::check_stored_share_groups(vellumcrest_crypto_manager& crypto)
{
    if (!share_groups_->is_valid() || share_groups_checked_)
        return vc::Status::ok();
    if (vc::Status status = share_groups_->verify_signature(crypto, users(), {}, kVerifyUncoveredGroups);
        !status)
        return vc::refuse("vellumcrest_database::get_local_share_groups", status.reason());
    share_groups_checked_ = true;
    return vc::Status::ok();
}

// An ok status does not mean that there are groups, since a database without any passes the check
// too. On refusal out is left alone.
vc::Status vellumcrest_database::get_local_share_groups(vellumcrest_crypto_manager& crypto,
                                                        std::unique_ptr<vellumcrest_share_groups>& out)
{
    CriticalSectionLock held(&critical_section_);
    require_open("vellumcrest_database::get_local_share_groups");
    if (vc::Status status = check_stored_share_groups(crypto); !status)
        return status;
    out = fetch_share_groups();
    return vc::Status::ok();
}

void vellumcrest_database::get_local_share_groups_hash(vellumcrest_crypto_manager& crypto, ClearBuffer& out)
{
    CriticalSectionLock held(&critical_section_);
    require_open("vellumcrest_database::get_local_share_groups_hash");
    share_groups_->calculate_digest(crypto, out);
}
