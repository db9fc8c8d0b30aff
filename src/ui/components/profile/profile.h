#pragma once
// The program's settings store: sections and values under the organisation
// "Orrinford" and the application "Vellumcrest" (QSettings), with binary
// values as byte arrays. A value is addressed as section and entry, the names
// the windows have always used ("Dialog Settings", "Warnings", ...).
//
// A missing value reads as absent (binary) or as the caller's default; the
// store never refuses a write, it only may fail to persist it, which QSettings
// reports through status() and the trace log records.
#include <QByteArray>
#include <QString>

#include <optional>

class Profile
{
public:
    static constexpr const char* kOrganisation = "Orrinford";
    static constexpr const char* kApplication = "Vellumcrest";

    std::optional<QByteArray> GetProfileBinary(const QString& section, const QString& entry) const;
    QString GetProfileString(const QString& section, const QString& entry,
                             const QString& fallback = {}) const;
    int GetProfileInt(const QString& section, const QString& entry, int fallback) const;

    void WriteProfileBinary(const QString& section, const QString& entry, const QByteArray& value);
    void WriteProfileString(const QString& section, const QString& entry, const QString& value);
    void WriteProfileInt(const QString& section, const QString& entry, int value);

    // Where the settings are kept, for texts that send the user there.
    QString FileName() const;
};
