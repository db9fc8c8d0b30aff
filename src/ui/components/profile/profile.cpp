#include "ui/components/profile/profile.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

namespace {

QString KeyOf(const QString& section, const QString& entry)
{
    return section + QLatin1Char('/') + entry;
}

QVariant Read(const QString& section, const QString& entry)
{
    const QSettings settings(Profile::kOrganisation, Profile::kApplication);
    return settings.value(KeyOf(section, entry));
}

} // namespace

std::optional<QByteArray> Profile::GetProfileBinary(const QString& section, const QString& entry) const
{
    const QVariant value = Read(section, entry);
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
    const int value = Read(section, entry).toInt(&converted);
    return converted ? value : fallback;
}

void Profile::WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& value)
{
    WriteProfileValues({{section, entry, value}});
}

void Profile::WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    WriteProfileValues({{section, entry, value}});
}

void Profile::WriteProfileInt(const QString& section, const QString& entry, int value)
{
    WriteProfileValues({{section, entry, value}});
}

void Profile::WriteProfileValues(const std::vector<Value>& values)
{
    QSettings settings(kOrganisation, kApplication);
    QStringList changed;
    for (const Value& value : values) {
        const QString key = KeyOf(value.section, value.entry);
        if (settings.value(key) == value.value)
            continue;
        settings.setValue(key, value.value);
        changed.append(key);
    }
    if (changed.isEmpty())
        return;
    settings.sync();
    if (settings.status() != QSettings::NoError)
        LogMessageFormat("Profile: cannot store %s", changed.join(QStringLiteral(", ")).toUtf8().constData());
}

QString Profile::FileName() const
{
    return QSettings(kOrganisation, kApplication).fileName();
}
