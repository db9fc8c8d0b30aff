/*
 * Translates between the forms of a permission (word, menu command, text), supplies trust
 * pictograms and decides who may join a share list. The functions keep no state of their own; only
 * the pictures are shared, through Qt's pixmap cache. Lookups without a match return an empty
 * optional, which callers have to test.
 */
#include "ui/users/share_lists/share_list_controls.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/images/image_strips.h"
#include "ui/components/users_tree/users_tree_ctrl.h"

#include <QBitmap>
#include <QPixmapCache>

namespace vc::users {

namespace {

// The combined-view markers of the users tree lie above these bits.
constexpr std::int32_t kLevelBits = 0x1FFFFFFF;

} // namespace

// Compares without the marker bits: 0x20000001 gives Reader, while 3 gives no level. The level
// returned carries its plain word.
std::optional<PermissionLevel> LevelOfWord(std::int32_t word)
{
    for (const PermissionLevel& level : kPermissionLevels)
        if ((word & kLevelBits) == level.word)
            return level;
    return std::nullopt;
}

std::optional<PermissionLevel> LevelOfCommand(std::uint32_t command)
{
    for (const PermissionLevel& level : kPermissionLevels)
        if (level.command == command)
            return level;
    return std::nullopt;
}

QString PermissionText(std::int32_t word)
{
    if (const auto level = LevelOfWord(word))
        return QString::fromLatin1(level->text);
    return CUsersTreeCtrl::LevelText(word);
}

std::optional<int> TrustImageOfLevel(std::int32_t level)
{
    switch (level) {
    case kTrustUntrusted:
        return kTrustImageUntrusted;
    case kTrustIndirect:
        return kTrustImageIndirect;
    case kTrustFull:
        return kTrustImageFull;
    default:
        return std::nullopt;
    }
}

QPixmap TrustPixmap(int image)
{
    // Every compose window and trust indicator asks for these few pictures:
    // drawn and masked once, then shared.
    const QString key = QStringLiteral("vc-trust-pictogram-%1").arg(image);
    QPixmap pixmap;
    // Qt may drop cached pictures when space runs short; the picture is then simply drawn again.
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const QImage strip = DrawImageStrip(kTrustStrip);
    // The pictures lie side by side, so image 2 starts at twice kImageSide.
    pixmap = QPixmap::fromImage(strip.copy(image * kImageSide, 0, kImageSide, kImageSide));
    pixmap.setMask(pixmap.createMaskFromColor(QColor::fromRgb(kTransparentColour), Qt::MaskInColor));
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

bool MayJoinShareList(const vellumcrest_user& user, std::int32_t key_expiry_months)
{
    const auto& key_sets = user.get_key_sets();
    // The order matters: back() on an empty list is undefined, and the pointer has to be tested
    // before is_set is read.
    if (!user.is_enabled() || key_sets.empty() || key_sets.back() == nullptr || !key_sets.back()->is_set)
        return false;
    // Only the newest key set counts; an older one that is still valid does not help.
    return !key_sets.back()->is_expired(key_expiry_months);
}

} // namespace vc::users
