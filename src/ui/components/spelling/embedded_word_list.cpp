/*
 * Copies the word list out of Qt's resources, undoing only Qt's own compression; the list's
 * zlib-packed text stays packed for SpellChecker to unpack.
 */
#include "ui/components/spelling/embedded_word_list.h"

#include "ui/components/spelling/word_list_format.h"

#include <QByteArray>
#include <QResource>

std::optional<std::vector<std::uint8_t>> ReadEmbeddedWordList()
{
    const QResource resource(QString::fromLatin1(kWordListResourcePath));
    if (!resource.isValid())
        return std::nullopt;
    const QByteArray bytes = resource.uncompressedData();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}
