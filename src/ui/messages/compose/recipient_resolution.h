#pragma once
// The recipient field's text as checked user names: split on ';' and ',',
// each part trimmed, empty parts skipped, the typed order kept (a name
// typed twice stays twice). Each name must be a user of the window's
// snapshot with exactly this name, with a usable newest key set (present,
// not a null key, not expired for the office policy's key expiry) and
// enabled; the first name that fails ends the check with its text.
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class vellumcrest_user;
class vellumcrest_user_info;

namespace vc::messages {

std::vector<std::string> SplitRecipientText(const QString& text);

// The newest key set exists, is no null key and has not expired.
bool HasUsableKeys(const vellumcrest_user& user, std::int32_t key_expiry_months);
// Usable keys and enabled: a name completion may offer him.
bool IsEligibleRecipient(const vellumcrest_user& user, std::int32_t key_expiry_months);

// The error text of the first name that fails, or none.
std::optional<QString> FirstRecipientError(const std::vector<std::string>& names,
                                           const vellumcrest_user_info& users,
                                           std::int32_t key_expiry_months);

} // namespace vc::messages
