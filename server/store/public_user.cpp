#include "server/store/public_user.h"

#include "engine/objects/users/vellumcrest_user.h"

namespace vc::office {

std::unique_ptr<vellumcrest_user> public_user(const vellumcrest_user& user)
{
    return user.clone_public();
}

bool is_recovery_agent(const vellumcrest_user& user, const std::string& name)
{
    std::int32_t key_index = 0;
    return user.is_enrolled_in_account_recovery() &&
           user.master_keys().account_recovery.is_agent(name, key_index);
}

bool is_reset_coordinator(const vellumcrest_user& user, const std::string& name)
{
    std::int32_t key_index = 0;
    return user.is_enrolled_in_password_reset() &&
           user.master_keys().password_reset.is_coordinator(name, key_index);
}

bool may_read_recovery_material(const vellumcrest_user& reader, const vellumcrest_user& target)
{
    const std::string name = reader.get_username();
    return reader.is_enabled() && (reader.is_security_officer_for(target) ||
                                   is_recovery_agent(target, name) || is_reset_coordinator(target, name));
}

std::unique_ptr<vellumcrest_user> recovery_material(const vellumcrest_user& target)
{
    std::unique_ptr<vellumcrest_user> out = public_user(target);
    out->master_keys() = target.master_keys();
    return out;
}

std::unique_ptr<vellumcrest_user> user_for_reader(const vellumcrest_user& reader,
                                                  const vellumcrest_user& target)
{
    return may_read_recovery_material(reader, target) ? recovery_material(target) : public_user(target);
}

} // namespace vc::office
