// Temporary bodies: the store is being built.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "server/store/office_store.h"

#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/stored/vellumcrest_deleted_object.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_activity.h"

namespace vc::office {

class office_store::impl
{
};

std::string fold_name(std::string_view name)
{
    return std::string(name);
}
std::int64_t audit_time_now()
{
    return 0;
}

office_store::office_store(std::unique_ptr<impl> state) : impl_(std::move(state)) {}
office_store::~office_store() = default;

office_store::batch::batch(office_store& store) : store_(store), held_(store.lock_) {}
office_store::batch::~batch() = default;
vc::Status office_store::batch::commit()
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::create(const std::filesystem::path& folder, std::string_view office_name,
                                std::unique_ptr<office_store>& out)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::open(const std::filesystem::path& folder, std::unique_ptr<office_store>& out)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::create_in_memory(std::string_view office_name, std::unique_ptr<office_store>& out)
{
    return vc::refuse("office_store", "not built yet");
}

std::string office_store::office_name() const
{
    return {};
}

std::uint64_t office_store::magic_number() const
{
    return 0;
}

office_settings office_store::settings() const
{
    return {};
}

vc::Status office_store::set_settings(const office_settings& settings)
{
    return vc::refuse("office_store", "not built yet");
}

std::uint64_t office_store::newest_timestamp() const
{
    return 0;
}

vc::Status office_store::next_timestamp(std::uint64_t& out)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::add_user(vellumcrest_user& user)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::put_user(vellumcrest_user& user)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::find_user(std::string_view user_name, std::unique_ptr<vellumcrest_user>& out)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::find_user_login(std::string_view user_name, user_login& out, bool& found)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::list_users(std::vector<user_summary>& out)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::users_changed_after(std::uint64_t after, std::string_view own_name,
                                             std::size_t max_count,
                                             std::vector<std::unique_ptr<vellumcrest_user>>& out)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::put_office_data(vellumcrest_office_data& data)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::put_share_groups(vellumcrest_share_groups& groups)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::get_office_data(vellumcrest_office_data& out, ClearBuffer& hash)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::get_share_groups(std::unique_ptr<vellumcrest_share_groups>& out, ClearBuffer& hash)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::put_object(vellumcrest_object& object)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::object_changes_after(std::uint64_t after, std::string_view user_name,
                                              std::size_t max_count, std::vector<object_change>& out)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::find_object(std::uint64_t object_id, std::unique_ptr<vellumcrest_object>& out)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::find_object_bytes(std::uint64_t object_id, ClearBuffer& out, bool& found)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::delete_object(std::uint64_t object_id, std::string_view user_name, std::int64_t time,
                                       bool& found)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::put_tombstone(vellumcrest_deleted_object& tombstone)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::tombstones_after(std::uint64_t after, std::string_view user_name,
                                          std::size_t max_count,
                                          std::vector<std::unique_ptr<vellumcrest_deleted_object>>& out)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::put_private_data(vellumcrest_object_private_data& data)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status
office_store::private_data_after(std::uint64_t after, std::string_view user_name, std::size_t max_count,
                                 std::vector<std::unique_ptr<vellumcrest_object_private_data>>& out)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::put_activity(const vellumcrest_user_activity& activity)
{
    return vc::refuse("office_store", "not built yet");
}

vc::Status office_store::activities(std::vector<std::unique_ptr<vellumcrest_user_activity>>& out)
{
    return vc::refuse("office_store", "not built yet");
}

} // namespace vc::office
