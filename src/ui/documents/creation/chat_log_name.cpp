#include "ui/documents/creation/chat_log_name.h"

namespace {

// The bytes the character at text[at] takes in UTF-8, and in `units` the
// UTF-16 units it spans (a surrogate pair is one character).
std::size_t NameCharacterBytes(const QString& text, qsizetype at, qsizetype& units)
{
    const char16_t unit = text.at(at).unicode();
    units = 1;
    if (QChar::isHighSurrogate(unit) && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        units = 2;
        return 4;
    }
    if (unit < 0x80)
        return 1;
    if (unit < 0x800)
        return 2;
    // A lone surrogate becomes U+FFFD, three bytes like the rest of the plane.
    return 3;
}

// The longest start of text that takes at most most_bytes of UTF-8.
QString NameStartWithin(const QString& text, std::size_t most_bytes)
{
    std::size_t bytes = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype units = 1;
        const std::size_t length = NameCharacterBytes(text, at, units);
        if (bytes + length > most_bytes)
            break;
        bytes += length;
        at += units;
    }
    return text.left(at);
}

std::size_t NameBytes(const QString& text)
{
    return static_cast<std::size_t>(text.toUtf8().size());
}

} // namespace

QString ChatLogFileName(const QStringList& participants, const QString& time, std::size_t most_bytes)
{
    const QString head = QStringLiteral("Chat Log (");
    const QString tail = QStringLiteral(") %1.rtf").arg(time);
    const QString joined = participants.join(QStringLiteral(", "));
    const std::size_t fixed = NameBytes(head) + NameBytes(tail);
    if (fixed + NameBytes(joined) <= most_bytes)
        return head + joined + tail;

    const QString ellipsis = QStringLiteral("...");
    const std::size_t room =
        most_bytes > fixed + NameBytes(ellipsis) ? most_bytes - fixed - NameBytes(ellipsis) : 0;
    QString start = NameStartWithin(joined, room);
    // A separator cut short is dropped: "ann, bob..." rather than "ann, bob, ...".
    while (start.endsWith(' ') || start.endsWith(','))
        start.chop(1);
    return head + start + ellipsis + tail;
}
