#include "ui/components/painting/palette_serial.h"

#include "ui/components/painting/picture_key_words.h"

#include <QHashFunctions>
#include <QPalette>

#include <array>
#include <cstddef>
#include <unordered_map>
#include <vector>

namespace {

struct ColourWordsHash
{
    std::size_t operator()(const std::vector<quint64>& words) const
    {
        return qHashRange(words.begin(), words.end());
    }
};

// A palette's identity changes with every change of its colours, so an
// identity seen before stands for the colours read then.
struct KnownIdentity
{
    qint64 cache_key = 0;
    quint64 serial = 0;
};

constexpr std::size_t kKnownIdentities = 8;
// Enough for the palettes of a program's windows and its cells' own colours;
// past it the numbers start afresh (never reused, so a key made before
// simply finds nothing).
constexpr std::size_t kMostSerials = 512;

struct PaletteSerials
{
    std::unordered_map<std::vector<quint64>, quint64, ColourWordsHash> serials;
    quint64 last_serial = 0;
    std::array<KnownIdentity, kKnownIdentities> known{};
    std::size_t next_known = 0;
};

// Never destroyed, as the picture stores that use it.
PaletteSerials& Serials()
{
    static auto* serials = new PaletteSerials();
    return *serials;
}

quint64 SerialOfColours(PaletteSerials& serials, const QPalette& palette)
{
    std::vector<quint64> words;
    words.reserve(2 * QPalette::NColorGroups * QPalette::NColorRoles);
    if (!AddPaletteWords(words, palette))
        return 0;
    // The current group is the caller's to key: it is not a colour.
    words.erase(words.begin());
    if (serials.serials.size() >= kMostSerials)
        serials.serials.clear();
    const auto [found, added] = serials.serials.try_emplace(std::move(words), serials.last_serial + 1);
    if (added)
        ++serials.last_serial;
    return found->second;
}

} // namespace

quint64 PaletteColoursSerial(const QPalette& palette)
{
    PaletteSerials& serials = Serials();
    const qint64 cache_key = palette.cacheKey();
    for (const KnownIdentity& known : serials.known) {
        if (known.serial != 0 && known.cache_key == cache_key)
            return known.serial;
    }
    const quint64 serial = SerialOfColours(serials, palette);
    if (serial != 0) {
        serials.known[serials.next_known] = {cache_key, serial};
        serials.next_known = (serials.next_known + 1) % kKnownIdentities;
    }
    return serial;
}
