/*
 * Implements the user record: its stored form, partial and full copies, the section hierarchy that
 * decides which officer is responsible for whom, and the guarded setting of single values. Reading
 * checks the key sets and the security level once, and later code builds on that. Both kinds of
 * clone start from the same two helpers, one for public and one for run-time fields, and the full
 * clone then adds the secret fields.
 */
#include "engine/objects/users/vellumcrest_user.h"

#include "engine/foundation/containers/vellumcrest_clone_owned.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

vellumcrest_user::~vellumcrest_user() = default;

// The call order is the record's layout, so a field cannot be moved or added without changing how
// existing records are read. The run-time fields and the protected passphrase are left out and so
// do not survive storing.
void vellumcrest_user::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(username_);
    serializer.bufferize(timestamp_);
    serializer.bufferize(private_data_number_);
    serializer.bufferize(officename_);
    serializer.bufferize(full_name_);
    serializer.bufferize(description_);
    serializer.bufferize(email_);
    serializer.bufferize(phone_);
    serializer.bufferize(enabled_);
    serializer.bufferize(security_officer_);
    serializer.bufferize(section_path_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(hashed_passphrase_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(passphrase_key_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(passphrase_history_));
    serializer.bufferize_raw64(passphrase_history_times_);
    serializer.bufferize(security_level_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(master_keys_));
    serializer.bufferize(key_sets_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(private_data_key_));
    serializer.bufferize(private_data_key_index_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(private_data_));
    // The checks below concern data just read in; writing ends here.
    if (serializer.is_writing())
        return;
    // Every key accessor and every crypto call with the security level takes
    // these for granted; a record from outside that breaks them is refused
    // here rather than ending the process later.
    for (const auto& key_set : key_sets_)
        if (!key_set || !key_set->is_set)
            vellumcrest_serializer::fail("vellumcrest_user::bufferize: missing key set");
    // The unset level is accepted besides 0 to 2, because a user may be stored before a level is
    // chosen.
    if (security_level_ < kNoSecurityLevel || security_level_ > 2)
        vellumcrest_serializer::fail("vellumcrest_user::bufferize: invalid security level");
}

// Fills in the time only for key sets that have none: with key set times 500 and 0, a timestamp of
// 900 leaves 500 and turns 0 into 900. Entries are used without a null test, as bufferize refuses
// missing ones.
void vellumcrest_user::set_timestamp(std::int64_t timestamp)
{
    timestamp_ = timestamp;
    for (const auto& key_set : key_sets_)
        if (key_set->timestamp == 0)
            key_set->timestamp = timestamp;
}

void vellumcrest_user::copy_manage_data(const vellumcrest_user& other)
{
    // Username and office name together identify the user; copying between two different users is
    // fatal. Timestamp, keys and private data are not touched.
    if (username_ != other.username_ || officename_ != other.officename_)
        VC_FATAL("vellumcrest_user::copy_manage_data");
    section_path_ = other.section_path_;
    full_name_ = other.full_name_;
    description_ = other.description_;
    email_ = other.email_;
    phone_ = other.phone_;
    enabled_ = other.enabled_;
    security_officer_ = other.security_officer_;
}

void vellumcrest_user::copy_private_data(const vellumcrest_user& other)
{
    if (username_ != other.username_ || officename_ != other.officename_)
        VC_FATAL("vellumcrest_user::copy_private_data");
    // The four fields describe one state of the private data and are replaced together, so that
    // key and index stay those of the data beside them.
    private_data_number_ = other.private_data_number_;
    private_data_key_ = other.private_data_key_;
    private_data_key_index_ = other.private_data_key_index_;
    private_data_ = other.private_data_;
}

// Counts up to the first empty component: {"A", "B", "", "D"} has 2 levels, and an empty path has
// 0.
std::int32_t vellumcrest_user::get_level_count() const
{
    std::int32_t count = 0;
    for (const std::string& component : section_path_) {
        if (component.empty())
            break;
        ++count;
    }
    return count;
}

// Levels count from 1, and a level beyond the path gives an empty string, so callers need not
// check the depth first. It does not stop at a gap as get_level_count does.
std::string vellumcrest_user::get_level(std::int32_t level) const
{
    if (level < 1)
        VC_FATAL("vellumcrest_user::get_level");
    const auto index = static_cast<std::size_t>(level - 1);
    return index < section_path_.size() ? section_path_[index] : std::string();
}

// An officer without a section is neither a section nor a subsection officer; with a section, the
// subsection alone decides which of the two he is.
bool vellumcrest_user::is_section_security_officer() const
{
    return security_officer_ && !get_section().empty() && get_subsection().empty();
}

bool vellumcrest_user::is_subsection_security_officer() const
{
    return security_officer_ && !get_section().empty() && !get_subsection().empty();
}

// The officer's path must be a prefix of the other's: an officer at {"A"} covers {"A"} and {"A",
// "B"}, but not {"B"}. With no levels the loop does not run, so such an officer covers every user.
bool vellumcrest_user::is_security_officer_for(const vellumcrest_user& other) const
{
    if (!security_officer_)
        return false;
    const std::int32_t levels = get_level_count();
    // A user with fewer levels stands higher in the hierarchy than the officer, so he is out of
    // reach.
    if (other.get_level_count() < levels)
        return false;
    for (std::int32_t level = 1; level <= levels; ++level)
        if (get_level(level) != other.get_level(level))
            return false;
    return true;
}

void vellumcrest_user::copy_public_part(vellumcrest_user& copy) const
{
    copy.username_ = username_;
    copy.timestamp_ = timestamp_;
    copy.officename_ = officename_;
    copy.full_name_ = full_name_;
    copy.description_ = description_;
    copy.email_ = email_;
    copy.phone_ = phone_;
    copy.enabled_ = enabled_;
    copy.security_officer_ = security_officer_;
    copy.section_path_ = section_path_;
    copy.security_level_ = security_level_;
    // The key sets are held by pointer and owned by the user, so the copy gets its own.
    copy.key_sets_ = vc::clone_owned(key_sets_);
}

// Values that bufferize does not store; a clone would lose them without this step.
void vellumcrest_user::copy_run_time_fields(vellumcrest_user& copy) const
{
    copy.management_state = management_state;
    copy.trust_path = trust_path;
    copy.activity_text_ = activity_text_;
    copy.online = online;
    copy.last_activity = last_activity;
    copy.last_login = last_login;
    copy.last_logout = last_logout;
    copy.officer_at_fetch = officer_at_fetch;
}

// Copies field by field, so a new member has to be added here or in one of the two helpers, or
// clones will lack it.
std::unique_ptr<vellumcrest_user> vellumcrest_user::clone() const
{
    auto copy = std::make_unique<vellumcrest_user>();
    copy_public_part(*copy);
    copy_run_time_fields(*copy);
    copy->private_data_number_ = private_data_number_;
    copy->hashed_passphrase_ = hashed_passphrase_;
    copy->passphrase_key_ = passphrase_key_;
    copy->passphrase_history_ = passphrase_history_;
    copy->passphrase_history_times_ = passphrase_history_times_;
    copy->master_keys_ = master_keys_;
    copy->private_data_key_ = private_data_key_;
    copy->private_data_key_index_ = private_data_key_index_;
    copy->private_data_ = private_data_;
    if (!protected_passphrase_.IsEmpty())
        protected_passphrase_.CopyTo(copy->protected_passphrase_);
    return copy;
}

// Leaves passphrase data, master keys and private data at their defaults, so the copy holds none
// of them.
std::unique_ptr<vellumcrest_user> vellumcrest_user::clone_public() const
{
    auto copy = std::make_unique<vellumcrest_user>();
    copy_public_part(*copy);
    copy_run_time_fields(*copy);
    return copy;
}

void vellumcrest_user::set_protected_passphrase(const ObfuscatedString& passphrase)
{
    passphrase.SetToProtectedBuffer(protected_passphrase_);
}

// Hands the passphrase out once: the buffer is emptied after reading, and a later call returns
// false until a new one is set. On false, out is unchanged.
bool vellumcrest_user::get_protected_passphrase(ObfuscatedString& out)
{
    if (protected_passphrase_.IsEmpty())
        return false;
    out.GetFromProtectedBuffer(protected_passphrase_);
    protected_passphrase_.Set(0, nullptr);
    return true;
}

void vellumcrest_user::set_security_level(std::int32_t level)
{
    // The level can be set once. A second call is fatal even with the same value, and so is a
    // level outside 0 to 2.
    if (security_level_ != kNoSecurityLevel || level < 0 || level > 2)
        VC_FATAL("vellumcrest_user::set_security_level");
    security_level_ = level;
}
