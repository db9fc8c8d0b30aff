// Typed record reads and writes: the number always comes from the record
// numbers by the record's key, never from the record object.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/core/vellumcrest_database_reading.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_persistent_state.h"
#include "engine/objects/users/vellumcrest_user.h"

using vc::database::kNoRecord;

template <typename T>
std::unique_ptr<T> vellumcrest_database::read_own_record(const char* function, std::uint32_t number)
{
    // Records the open accepted; one that no longer reads means the data
    // file changed under the running program.
    std::unique_ptr<T> out;
    if (vc::Status status = vc::database::read_typed_record(store_, number, out); !status)
        VC_FATAL_TEXT(function, status.reason().c_str());
    out->set_record_number(number);
    return out;
}

std::unique_ptr<vellumcrest_office_data> vellumcrest_database::fetch_office_data() const
{
    require_open("vellumcrest_database::fetch_office_data");
    auto out = std::make_unique<vellumcrest_office_data>();
    office_data_->copy(*out);
    return out;
}

void vellumcrest_database::write_office_data(const vellumcrest_office_data& record)
{
    if (!numbers_ || !office_data_)
        VC_FATAL("vellumcrest_database::write_office_data");
    if (&record != office_data_.get())
        record.copy(*office_data_);
    office_data_checked_ = false;
    vc::database::write_object_record(store_, *office_data_, numbers_->office_data);
}

std::unique_ptr<vellumcrest_share_groups> vellumcrest_database::fetch_share_groups() const
{
    require_open("vellumcrest_database::fetch_share_groups");
    auto out = std::make_unique<vellumcrest_share_groups>();
    share_groups_->copy(*out);
    return out;
}

void vellumcrest_database::write_share_groups(const vellumcrest_share_groups& record)
{
    if (!numbers_ || !share_groups_)
        VC_FATAL("vellumcrest_database::write_share_groups");
    if (&record != share_groups_.get())
        record.copy(*share_groups_);
    share_groups_checked_ = false;
    vc::database::write_object_record(store_, *share_groups_, numbers_->share_groups);
}

std::unique_ptr<vellumcrest_user> vellumcrest_database::fetch_user(const std::string& name)
{
    require_open("vellumcrest_database::fetch_user_cached");
    const std::uint32_t number = vc::database::record_numbers::lookup(numbers_->users, name);
    if (number == kNoRecord)
        return nullptr;
    return read_own_record<vellumcrest_user>("vellumcrest_database::fetch_user_cached", number);
}

void vellumcrest_database::write_user(vellumcrest_user& user)
{
    require_open("vellumcrest_database::write_user");
    std::uint32_t number = vc::database::record_numbers::lookup(numbers_->users, user.get_username());
    vc::database::write_object_record(store_, user, number);
    user.set_record_number(number);
    numbers_->update_user(user.get_username(), number);
}

std::unique_ptr<vellumcrest_object> vellumcrest_database::fetch_object(std::uint64_t object_id)
{
    require_open("vellumcrest_database::fetch_object_cached");
    const auto found = numbers_->objects.find(object_id);
    if (found == numbers_->objects.end() || found->second.number == kNoRecord)
        return nullptr;
    return read_own_record<vellumcrest_object>("vellumcrest_database::fetch_object_cached",
                                               found->second.number);
}

void vellumcrest_database::write_object(vellumcrest_object& object)
{
    require_open("vellumcrest_database::write_object");
    const auto found = numbers_->objects.find(object.get_object_id());
    vc::database::object_entry entry;
    entry.number = found == numbers_->objects.end() ? kNoRecord : found->second.number;
    vc::database::write_object_record(store_, object, entry.number);
    object.set_record_number(entry.number);
    entry.object_type = object.get_object_type();
    entry.unique_id_null = object.unique_id().is_null();
    entry.approximation = entry.unique_id_null ? 0 : object.unique_id().get_approximation();
    numbers_->update_object(object.get_object_id(), entry);
}

void vellumcrest_database::remove_object(std::uint64_t object_id)
{
    require_open("vellumcrest_database::remove_object");
    const auto found = numbers_->objects.find(object_id);
    if (found == numbers_->objects.end() || found->second.number == kNoRecord)
        return;
    store_.delete_record(found->second.number);
    numbers_->remove_object(object_id);
}

std::unique_ptr<vellumcrest_persistent_state>
vellumcrest_database::fetch_persistent_state(std::uint32_t state_id)
{
    require_open("vellumcrest_database::fetch_persistent_state");
    const auto found = numbers_->persistent_states.find(state_id);
    if (found == numbers_->persistent_states.end() || found->second == kNoRecord)
        return nullptr;
    return read_own_record<vellumcrest_persistent_state>("vellumcrest_database::fetch_persistent_state",
                                                         found->second);
}

void vellumcrest_database::write_persistent_state(vellumcrest_persistent_state& record)
{
    require_open("vellumcrest_database::write_persistent_state");
    const auto found = numbers_->persistent_states.find(record.get_state_id());
    std::uint32_t number = found == numbers_->persistent_states.end() ? kNoRecord : found->second;
    vc::database::write_object_record(store_, record, number);
    numbers_->persistent_states[record.get_state_id()] = number;
}

std::uint64_t
vellumcrest_database::fetch_matching_object_unique_id(const vellumcrest_object_unique_id& unique_id)
{
    constexpr const char* kFunction = "vellumcrest_database::fetch_matching_object_unique_id";
    require_open(kFunction);
    if (unique_id.is_null())
        return 0;
    const std::uint32_t approximation = unique_id.get_approximation();
    auto [first, last] = numbers_->approximations.equal_range(approximation);
    for (; first != last; ++first) {
        const auto entry = numbers_->objects.find(first->second);
        if (entry == numbers_->objects.end())
            VC_FATAL(kFunction);
        const auto object = read_own_record<vellumcrest_object>(kFunction, entry->second.number);
        if (object->unique_id().is_null() || object->unique_id().get_approximation() != approximation)
            VC_FATAL(kFunction);
        if (object->unique_id().is_equal(unique_id))
            return object->get_object_id();
    }
    return 0;
}
