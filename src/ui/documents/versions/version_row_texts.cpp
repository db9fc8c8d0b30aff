/*
 * Formats snapshot values as the short texts of the version rows, and sorts a permission word into
 * one of three levels. The functions keep no state; the size, percentage and stored-size helpers
 * are shared by the others, so rounding and the missing-size case are settled in one place. The
 * download share is the involved part: it is derived from the snapshot's totals and the position
 * of the version in the list.
 */
#include "ui/documents/versions/version_row_texts.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"

#include <algorithm>
#include <cmath>

namespace {

// Only the trace check below uses this word; the Reader level is the fallback and is not tested
// for.
constexpr std::uint32_t kReaderWord = 1;
constexpr std::uint32_t kAuthorWord = 499;
constexpr std::uint32_t kManagerWord = 4095;
constexpr std::uint64_t kKilobyte = 1024;

// Truncated per cent of part in whole, by the "99" rule.
QString PartPercent(std::uint64_t part, std::uint64_t whole)
{
    // Also keeps a zero whole away from the division: 0 of 0 gives "100", 5 of 0 gives "99".
    if (part >= whole)
        return part == whole ? QStringLiteral("100") : QStringLiteral("99");
    // Multiplying by 100 in 64-bit integers could overflow for very large sizes. The cap at 99
    // afterwards covers a quotient that rounds up to 100.
    const auto percent =
        static_cast<std::uint64_t>(static_cast<long double>(part) * 100.0L / static_cast<long double>(whole));
    return QString::number(std::min<std::uint64_t>(percent, 99));
}

} // namespace

VersionsAccess VersionsAccessOf(std::uint32_t permissions)
{
    if (permissions != kReaderWord && permissions != kAuthorWord && permissions != kManagerWord)
        LogMessageFormat("CDocVersionsDlg: permission word %u read by its bits", permissions);
    // Manager must be tested first, since 4095 contains all the bits of 499. The bits decide, not
    // the magnitude: 511 is an Author, but 4094 lacks the lowest bit and falls to Reader.
    if ((permissions & kManagerWord) == kManagerWord)
        return VersionsAccess::Manager;
    if ((permissions & kAuthorWord) == kAuthorWord)
        return VersionsAccess::Author;
    return VersionsAccess::Reader;
}

QString VersionSizeText(std::uint64_t size, VersionNumberFormat format)
{
    const auto grouped = [format](std::uint64_t value) {
        // The formatter takes a signed value; without the clamp a size above INT64_MAX would turn
        // negative.
        return QString::fromStdString(format(static_cast<std::int64_t>(
            std::min<std::uint64_t>(value, static_cast<std::uint64_t>(INT64_MAX)))));
    };
    if (size < kKilobyte)
        return grouped(size) + QStringLiteral(" bytes");
    // Integer division drops the remainder, so 2047 shows as 1 KB.
    return grouped(size / kKilobyte) + QStringLiteral(" KB");
}

QString VersionSizeText(std::uint64_t size)
{
    return VersionSizeText(size, &NumberFormat);
}

QString VersionDescriptionCell(const QString& description)
{
    qsizetype start = 0;
    while (start < description.size() && description.at(start).isSpace())
        ++start;
    const QString text = description.mid(start);
    const qsizetype cr = text.indexOf(QLatin1Char('\r'));
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    qsizetype cut = cr;
    // Takes the earlier of the two breaks, where -1 means absent; "ab\ncd" becomes "ab...".
    if (cut < 0 || (lf >= 0 && lf < cut))
        cut = lf;
    if (cut < 0)
        return text;
    return text.left(cut) + QStringLiteral("...");
}

QString VersionPercentText(double share)
{
    // Written as a negation so that NaN gives "0" as well as zero and negative shares.
    if (!(share > 0.0))
        return QStringLiteral("0");
    const double percent = std::floor(share * 100.0);
    // A share above 1, such as 1.2, lands here and shows "99".
    if (percent >= 100.0)
        return share == 1.0 ? QStringLiteral("100") : QStringLiteral("99");
    return QString::number(static_cast<int>(percent));
}

QString VersionUploadPart(bool complete, double progress)
{
    return complete ? QStringLiteral("100") : VersionPercentText(progress);
}

std::uint64_t VersionStoredSize(const vellumcrest_object_version_info& version)
{
    // The marker for a missing size is turned into 0 so that it never enters the sums or size
    // texts.
    return version.datastream_size == vellumcrest_object_version_info::kNoDatastreamSize
               ? 0
               : version.datastream_size;
}

QString VersionDownloadPart(const vellumcrest_object_info& info, int row)
{
    const CSmartArray<vellumcrest_object_version_info*>& versions = info.versions;
    if (row < 0 || row >= versions.GetSize() || versions[row] == nullptr)
        return QStringLiteral("0");
    const vellumcrest_object_version_info& version = *versions[row];
    const std::uint32_t last = info.last_synchronized_version_id;
    // Nothing is synchronised yet, so only the oldest version can have a share.
    if (last == 0)
        return row == 0 ? VersionPercentText(info.transfer_fraction) : QStringLiteral("0");
    if (last >= version.version_id)
        return QStringLiteral("100");
    // Only the version directly after the last synchronised one can be partly here; later ones
    // show "0".
    if (row == 0 || versions[row - 1] == nullptr || versions[row - 1]->version_id != last)
        return QStringLiteral("0");
    // This version is the one being downloaded: what is held here beyond
    // the earlier versions is its part.
    const std::uint64_t size = VersionStoredSize(version);
    // Without this exit, any surplus of held bytes over an empty version would read "99".
    if (size == 0)
        return QStringLiteral("100");
    std::uint64_t earlier = 0;
    for (int i = 0; i < row; ++i)
        if (versions[i] != nullptr)
            earlier += VersionStoredSize(*versions[i]);
    // Both subtractions stop at 0 because unsigned values would wrap. With stored sizes 100, 200
    // and 400, row 2, a total of 700 and 300 unsynchronised, 400 is held, 300 belongs to earlier
    // rows, and 100 of 400 gives "25".
    const std::uint64_t held = info.versions_size >= info.unsynchronized_versions_size
                                   ? info.versions_size - info.unsynchronized_versions_size
                                   : 0;
    const std::uint64_t downloaded = held >= earlier ? held - earlier : 0;
    return PartPercent(downloaded, size);
}
