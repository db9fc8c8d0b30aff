#pragma once
// What the office lets a security officer's manage-users request store,
// beyond who may manage whom, free of sessions and sockets: the names every
// member's program can take, a new user's record as the user manager makes
// it, and an officer never leaving his own part of the office without an
// enabled security officer. Each function gives the reason a listed user is
// refused in the form the refusal lists it ("name (why)"), empty when the
// record may be stored. A sent name is shown as printable() shows it.
#include "server/store/office_records.h"

#include <memory>
#include <string>
#include <vector>

class vellumcrest_user;

namespace vc::office {

// The names and contact data of one listed record, by the rules the details
// dialog and the users tree apply: the user name of a new user (a changed
// user keeps the stored one), the section path of every listed user, and the
// full name and e-mail address of a new user or, for a changed user (its
// stored record `stored`), each that the change alters. `stored` is null for
// a new user.
std::string manage_names_refusal(const vellumcrest_user& sent, const vellumcrest_user* stored);

// A new user's record as the user manager makes it: names, contact data,
// flags and section with a temporary pass phrase. The security level, key
// sets (and so key signatures), master keys with any recovery enrolment and
// private data come from the user's own first login, never from an officer.
std::string new_user_refusal(const vellumcrest_user& sent);

// The record stored for a new user that new_user_refusal lets through: the
// sent record's public part and pass-phrase data, nothing else it carries.
std::unique_ptr<vellumcrest_user> new_user_record(const vellumcrest_user& sent);

// The officer's own part of the office, as the users tree keeps it: the
// office-level users for an officer at office level, his section (or
// subsection) for any other. After the listed records (new and changed)
// replace the stored ones, that part must still hold an enabled security
// officer: the last one may not disable or demote himself, nor move out.
std::string officers_kept_refusal(const vellumcrest_user& officer, const std::vector<user_summary>& stored,
                                  const std::vector<const vellumcrest_user*>& listed);

} // namespace vc::office
