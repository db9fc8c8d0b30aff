/*
 * Turns the text of a recipient field into names and checks them against a user snapshot. The
 * split only cuts and trims; the check then looks up each name in typed order and stops at the
 * first failure. The key test is shared, so eligibility and the error texts judge keys alike.
 */
#include "ui/messages/compose/recipient_resolution.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"

namespace vc::messages {

namespace {

const char* const kNotValidText = "The following username is not valid:\n\n%1\n\nNote that you must use "
                                  "semi-colons or commas to separate names.";
const char* const kNoKeysText =
    "The following user does not have sufficient keys to be a message recipient:\n\n%1";
const char* const kDisabledText = "The following user is disabled and cannot be a message recipient:\n\n%1";

} // namespace

std::vector<std::string> SplitRecipientText(const QString& text)
{
    std::vector<std::string> names;
    qsizetype start = 0;
    while (true) {
        qsizetype separator = -1;
        for (qsizetype index = start; index < text.size(); ++index) {
            if (text[index] == QLatin1Char(';') || text[index] == QLatin1Char(',')) {
                separator = index;
                break;
            }
        }
        // A length of -1 takes the rest of the text. "ann; bob,,cy" is cut at 3, 8 and 9, giving
        // "ann", "bob", an empty part that is skipped, and "cy".
        const QString part = text.mid(start, separator < 0 ? -1 : separator - start).trimmed();
        if (!part.isEmpty())
            names.push_back(part.toStdString());
        if (separator < 0)
            return names;
        start = separator + 1;
    }
}

bool HasUsableKeys(const vellumcrest_user& user, std::int32_t key_expiry_months)
{
    const auto& key_sets = user.get_key_sets();
    // The last set is the newest, and only it counts: an older usable set does not help. The order
    // of the tests guards back() on an empty list and the null pointer.
    if (key_sets.empty() || key_sets.back() == nullptr || !key_sets.back()->is_set)
        return false;
    return !key_sets.back()->is_expired(key_expiry_months);
}

bool IsEligibleRecipient(const vellumcrest_user& user, std::int32_t key_expiry_months)
{
    return HasUsableKeys(user, key_expiry_months) && user.is_enabled();
}

std::optional<QString> FirstRecipientError(const std::vector<std::string>& names,
                                           const vellumcrest_user_info& users, std::int32_t key_expiry_months)
{
    for (const std::string& name : names) {
        const QString typed = QString::fromStdString(name);
        const vellumcrest_user* const user = users.lookup(name);
        if (user == nullptr)
            return QString::fromLatin1(kNotValidText).arg(typed);
        // Keys are tested before the enabled state, so a disabled user without usable keys gets
        // the key text.
        if (!HasUsableKeys(*user, key_expiry_months))
            return QString::fromLatin1(kNoKeysText).arg(typed);
        if (!user->is_enabled())
            return QString::fromLatin1(kDisabledText).arg(typed);
    }
    // An empty list of names also ends here without an error.
    return std::nullopt;
}

} // namespace vc::messages
