/*
 * Compares two sender names byte for byte and words the log text for a mismatch; an empty vouched
 * name matches nothing, not even an empty claim.
 */
#include "ui/components/users/vouched_sender.h"

#include "ui/components/text/shown_outside_name.h"

bool IsVouchedSender(std::string_view claimed, std::string_view vouched)
{
    return !vouched.empty() && claimed == vouched;
}

std::string ClaimedSenderText(std::string_view vouched, std::string_view claimed)
{
    return ShownOutsideName(vouched).toStdString() + " claims to be " +
           ShownOutsideName(claimed).toStdString();
}
