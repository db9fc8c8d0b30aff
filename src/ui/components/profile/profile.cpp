/*
 * Reads and writes single settings through QSettings. Each call opens its own short-lived object,
 * so nothing is held between calls. Reads give the fallback, or no value, when the key is missing;
 * a failed write is only logged, and the caller is not told.
 */
#include "ui/components/profile/profile.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <QSettings>
#include <QVariant>

namespace {

QString KeyOf(const QString& section, const QString& entry)
{
    // Section "Window" and entry "Width" give "Window/Width", which QSettings treats as a group
    // and a key.
    return section + QLatin1Char('/') + entry;
}

QVariant Read(const QString& section, const QString& entry)
{
    const QSettings settings(Profile::kOrganisation, Profile::kApplication);
    return settings.value(KeyOf(section, entry));
}

void Write(const QString& section, const QString& entry, const QVariant& value)
{
    QSettings settings(Profile::kOrganisation, Profile::kApplication);
    settings.setValue(KeyOf(section, entry), value);
    // setValue may only change the copy in memory; syncing first lets status() report a failure to
    // store it.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        LogMessageFormat("Profile: cannot store %s", KeyOf(section, entry).toUtf8().constData());
}

} // namespace

std::optional<QByteArray> Profile::GetProfileBinary(const QString& section, const QString& entry) const
{
    const QVariant value = Read(section, entry);
    // A stored empty array is still valid and comes back empty, not as nullopt.
    if (!value.isValid())
        return std::nullopt;
    return value.toByteArray();
}

QString Profile::GetProfileString(const QString& section, const QString& entry, const QString& fallback) const
{
    const QVariant value = Read(section, entry);
    return value.isValid() ? value.toString() : fallback;
}

int Profile::GetProfileInt(const QString& section, const QString& entry, int fallback) const
{
    bool converted = false;
    // A missing value and text such as "abc" both leave converted false; stored text "12" gives
    // 12.
    const int value = Read(section, entry).toInt(&converted);
    return converted ? value : fallback;
}

void Profile::WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& value)
{
    Write(section, entry, value);
}

void Profile::WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    Write(section, entry, value);
}

void Profile::WriteProfileInt(const QString& section, const QString& entry, int value)
{
    Write(section, entry, value);
}

QString Profile::FileName() const
{
    return QSettings(kOrganisation, kApplication).fileName();
}
