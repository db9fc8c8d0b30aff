/*
 * Cuts path text into folder names and compares such names. Blank text gives an empty list, which
 * callers must tell apart from the missing result for a control character or a dot name.
 */
#include "ui/components/store_path/store_path_text.h"

bool IsRefusedFolderNameCharacter(QChar character)
{
    static const QString refused = QStringLiteral("/:*?\"<>|");
    return refused.contains(character);
}

std::optional<QStringList> SplitStorePath(const QString& text)
{
    // Checked before trimming, which would silently remove a tab or line break at the ends of a
    // part.
    for (QChar character : text) {
        if (character.category() == QChar::Other_Control)
            return std::nullopt;
    }
    QStringList names;
    for (const QString& part : text.split(kStorePathSeparator)) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        if (name == QStringLiteral(".") || name == QStringLiteral(".."))
            return std::nullopt;
        names.append(name);
    }
    return names;
}

namespace {

// Other letters stay as they are, so Work equals WORK, but É and é differ.
char16_t FoldAscii(char16_t character)
{
    return character >= u'A' && character <= u'Z' ? static_cast<char16_t>(character - u'A' + u'a')
                                                  : character;
}

} // namespace

bool EqualFolderNames(const QString& left, const QString& right)
{
    if (left.size() != right.size())
        return false;
    for (qsizetype i = 0; i < left.size(); ++i) {
        if (FoldAscii(left[i].unicode()) != FoldAscii(right[i].unicode()))
            return false;
    }
    return true;
}
