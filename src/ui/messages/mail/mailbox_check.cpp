#include "ui/messages/mail/mailbox_check.h"

namespace vc::mail {

bool IsPlainMailbox(const QString& address)
{
    if (address.isEmpty() || address.startsWith(u'-') || address.count(u'@') != 1)
        return false;
    // "?" would start the header part of the mailto link the mail program is
    // handed; the others split or end an address or a command.
    for (const QChar c : address)
        if (c.isSpace() || c == u'\0' || c == u'<' || c == u'>' || c == u',' || c == u';' || c == u'?')
            return false;
    return true;
}

} // namespace vc::mail
