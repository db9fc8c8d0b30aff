#include "ui/messages/mail/mailbox_check.h"

#include <QStringView>

namespace vc::mail {

namespace {

// Characters that end or split an address, or that start the header part,
// a header or a percent escape of the link the mail program is handed.
constexpr QStringView kRefused = u":&?%\"'`\\<>,;";

bool IsPlainCharacter(QChar c)
{
    return c.unicode() > 0x20 && c.unicode() < 0x7F && !kRefused.contains(c);
}

} // namespace

bool IsPlainMailbox(const QString& address)
{
    if (address.startsWith(u'-') || address.count(u'@') != 1)
        return false;
    const qsizetype at = address.indexOf(u'@');
    if (at == 0 || at == address.size() - 1)
        return false;
    for (const QChar c : address)
        if (!IsPlainCharacter(c))
            return false;
    return true;
}

} // namespace vc::mail
