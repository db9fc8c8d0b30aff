/*
 * Turns packed version numbers and protocol numbers into display text.
 */
#include "ui/shell/dialogs/client_version.h"

QString FormatClientVersion(std::int32_t version)
{
    if (version == kVersionNotGiven)
        return QStringLiteral("unknown");
    // Shifted as unsigned, so a top byte of 0x80 or more stays positive; 0x0300013E gives 3, 0 and
    // 318.
    const auto packed = static_cast<std::uint32_t>(version);
    return QStringLiteral("%1.%2.%3")
        .arg(static_cast<int>(packed >> 24))
        .arg(static_cast<int>((packed >> 16) & 0xFFu))
        .arg(static_cast<int>(packed & 0xFFFFu));
}

QString FormatProtocolVersion(std::int32_t protocol_version)
{
    return QStringLiteral("Vellumcrest Protocol %1").arg(protocol_version);
}
