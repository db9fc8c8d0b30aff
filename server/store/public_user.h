#pragma once
// The forms in which a user's record reaches other users. The public form:
// names, contact data, flags, sections, timestamp, security level and key
// sets, without the hashed pass phrase, pass-phrase key and history, master
// keys and private data. The recovery material adds the master keys with
// their enrolments, and goes only to the target's enabled officers and its
// account-recovery agents: they act on those enrolments.
#include <memory>
#include <string>

class vellumcrest_user;

namespace vc::office {

std::unique_ptr<vellumcrest_user> public_user(const vellumcrest_user& user);

// The enrolment questions asked without the master keys' own checks, which
// treat a record that is not enrolled as the program's own fault: the record
// may have come from a client.
bool is_recovery_agent(const vellumcrest_user& user, const std::string& name);
bool is_reset_coordinator(const vellumcrest_user& user, const std::string& name);

// An enabled security officer whose section covers the target, other than
// the target itself: the only user who may coordinate the target's password
// reset or account recovery, or be disclosed a split of it. A coordinator
// who lost the role (demoted, disabled, moved to another section) is none.
bool is_enabled_officer_for(const vellumcrest_user& officer, const vellumcrest_user& target);

// Whether `reader` may read the target's recovery material: enabled, and an
// enabled officer for the target or one of its account-recovery agents.
bool may_read_recovery_material(const vellumcrest_user& reader, const vellumcrest_user& target);
// The target's public record and its master keys (with the enrolments);
// never the hashed pass phrase, pass-phrase key or history.
std::unique_ptr<vellumcrest_user> recovery_material(const vellumcrest_user& target);
// The form in which the target reaches `reader`: the recovery material when
// the reader may read it, the public form otherwise.
std::unique_ptr<vellumcrest_user> user_for_reader(const vellumcrest_user& reader,
                                                  const vellumcrest_user& target);

} // namespace vc::office
