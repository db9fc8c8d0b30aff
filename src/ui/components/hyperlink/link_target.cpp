/*
 * Decides whether a text may be opened as a link and, if so, yields it as a parsed URL. Cheap
 * checks on the raw text come first, then a strict parse, then rules for the scheme. A refusal
 * carries its reason and leaves the caller's URL untouched, since that is written only at the end.
 */
#include "ui/components/hyperlink/link_target.h"

namespace {

constexpr char kFunction[] = "ParseLinkTarget";

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A URL scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
bool StartsWithScheme(const QString& text)
{
    if (text.isEmpty() || !IsAsciiLetter(text.front()))
        return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u':')
            return true;
        if (!IsAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return false;
}

bool HasSpaceOrControl(const QString& text)
{
    for (const QChar c : text) {
        // The format category covers invisible characters such as zero-width marks and direction
        // overrides, which could make the text shown to a user differ from the address opened.
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

QString WithMailtoForBareAddress(const QString& target)
{
    if (target.contains(u'@') && !target.contains(QStringLiteral("mailto:"), Qt::CaseInsensitive) &&
        !StartsWithScheme(target))
        return QStringLiteral("mailto:") + target;
    return target;
}

} // namespace

vc::Status ParseLinkTarget(const QString& target, QUrl* url)
{
    if (target.isEmpty())
        return vc::refuse(kFunction, "the link target is empty");
    // Checked before the scan and the parse, which bounds their work; exactly 8192 UTF-16 units
    // still pass.
    if (target.size() > kMaxLinkTargetLength)
        return vc::refuse(kFunction, "the link target is longer than " +
                                         std::to_string(kMaxLinkTargetLength) + " characters");
    if (HasSpaceOrControl(target))
        return vc::refuse(kFunction, "the link target holds white space or control characters");

    // Strict mode rejects malformed input, where QUrl's default mode would try to repair it into
    // an address the user never wrote.
    const QUrl parsed(WithMailtoForBareAddress(target), QUrl::StrictMode);
    if (!parsed.isValid())
        return vc::refuse(kFunction, "the link target is not a URL");
    // QUrl hands the scheme back in lower case, so "HTTPS:" and "MailTo:" pass.
    const QString scheme = parsed.scheme();
    if (scheme.isEmpty())
        return vc::refuse(kFunction, "the link target has no scheme; file and program names are not opened");
    if (scheme == u"http" || scheme == u"https") {
        if (parsed.host().isEmpty())
            return vc::refuse(kFunction, "the web link has no host");
    } else if (scheme == u"mailto") {
        // "mailto:?subject=x" is a valid URL with an empty path, so it is refused here.
        if (parsed.path().isEmpty())
            return vc::refuse(kFunction, "the e-mail link has no address");
    } else {
        // The scheme alone is logged: the rest may be another user's text.
        return vc::refuse(kFunction, "links of the scheme \"" + scheme.left(32).toStdString() +
                                         "\" are not opened (only http, https and mailto)");
    }
    *url = parsed;
    return vc::Status::ok();
}
