#include "ui/components/text/shown_outside_name.h"

#include <QChar>

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

// Characters that change how the text around them is laid out.
bool ChangesLayout(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Other_Control || category == QChar::Separator_Line ||
        category == QChar::Separator_Paragraph)
        return true;
    // Embeddings, overrides and isolates of the bidirectional algorithm.
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString ShownOutsideName(std::string_view name)
{
    const QString decoded = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    QString shown;
    qsizetype characters = 0;
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        if (characters == kMaximumShownNameLength) {
            shown += QStringLiteral("...");
            break;
        }
        // A surrogate pair is one character and stays whole.
        const bool pair =
            decoded.at(i).isHighSurrogate() && i + 1 < decoded.size() && decoded.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(decoded.at(i), decoded.at(i + 1))
                                : static_cast<char32_t>(decoded.at(i).unicode());
        if (ChangesLayout(c))
            shown += QChar(kReplacement);
        else if (pair)
            shown += decoded.mid(i, 2);
        else
            shown += decoded.at(i);
        if (pair)
            ++i;
        ++characters;
    }
    return shown;
}
