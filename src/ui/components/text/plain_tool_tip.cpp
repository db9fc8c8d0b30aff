/*
 * Shortens the text first, then tests that result for markup, since the shortened string is what
 * Qt receives.
 */
#include "ui/components/text/plain_tool_tip.h"

#include "ui/components/text/shown_outside_text.h"

#include <QTextDocument>

QString PlainToolTip(const QString& text)
{
    const QString shown = ShownOutsideText(text);
    if (!Qt::mightBeRichText(shown))
        return shown;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + shown.toHtmlEscaped() +
           QStringLiteral("</p>");
}
