/*
 * Decides which form of a user record another user receives, and builds it. user_for_reader asks
 * may_read_recovery_material, which joins the officer and agent checks, then returns the
 * clone_public copy either as it is or with the master keys put back. The target itself is not
 * changed.
 */
#include "server/store/public_user.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "server/store/office_store.h"

namespace vc::office {

std::unique_ptr<vellumcrest_user> public_user(const vellumcrest_user& user)
{
    return user.clone_public();
}

bool is_recovery_agent(const vellumcrest_user& user, const std::string& name)
{
    std::int32_t key_index = 0;
    // The enrolment test stands first so that is_agent is not reached for a record that is not
    // enrolled.
    return user.is_enrolled_in_account_recovery() &&
           user.master_keys().account_recovery.is_agent(name, key_index);
}

bool is_reset_coordinator(const vellumcrest_user& user, const std::string& name)
{
    std::int32_t key_index = 0;
    return user.is_enrolled_in_password_reset() &&
           user.master_keys().password_reset.is_coordinator(name, key_index);
}

bool is_enabled_officer_for(const vellumcrest_user& officer, const vellumcrest_user& target)
{
    // Names are compared folded, so two spellings that fold alike count as one user and an officer
    // cannot act for itself.
    return officer.is_enabled() && officer.is_security_officer_for(target) &&
           fold_name(officer.get_username()) != fold_name(target.get_username());
}

bool may_read_recovery_material(const vellumcrest_user& reader, const vellumcrest_user& target)
{
    // Agents are listed in the target's keys, so the target is the first argument here and the
    // reader's name is looked up in it.
    return reader.is_enabled() &&
           (is_enabled_officer_for(reader, target) || is_recovery_agent(target, reader.get_username()));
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
