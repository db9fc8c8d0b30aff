/*
 * Places and reads the '&' that marks a menu item's keyboard letter; both functions treat a
 * doubled '&' as plain text.
 */
#include "app/menu_caption_mnemonic.h"

namespace vc::app {

QChar CaptionMnemonic(const QString& caption)
{
    for (qsizetype index = 0; index + 1 < caption.size(); ++index) {
        if (caption[index] != QLatin1Char('&'))
            continue;
        if (caption[index + 1] != QLatin1Char('&'))
            return caption[index + 1].toLower();
        // Steps over the pair's second half; otherwise "&&x" would report 'x' as its mnemonic.
        ++index;
    }
    return QChar();
}

QString CaptionWithFreeMnemonic(const QString& name, QSet<QChar>& taken)
{
    QString caption;
    caption.reserve(name.size() * 2 + 1);
    bool marked = false;
    for (const QChar c : name) {
        if (c == QLatin1Char('&')) {
            caption += QStringLiteral("&&");
            continue;
        }
        // With 'f' taken, "Fax & File" becomes "F&ax && File" and 'a' joins the set.
        if (!marked && c.isLetterOrNumber() && !taken.contains(c.toLower())) {
            taken.insert(c.toLower());
            caption += QLatin1Char('&');
            marked = true;
        }
        caption += c;
    }
    return caption;
}

} // namespace vc::app
