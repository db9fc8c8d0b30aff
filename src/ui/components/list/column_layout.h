#pragma once
// The column layout of a list pane as one profile binary value of 8n + 12
// bytes, every field a 32-bit little-endian integer:
//
//   offset    size  field
//   0         4     version, 1
//   4         4     column count n
//   8         4     sort column, bit 31 set when ascending
//   12        4n    the columns in display order (column index at each position)
//   12 + 4n   4n    the widths in pixels, by column
//
// A value is used only when it is whole: exactly that size, version 1, the
// count of the list that reads it, a sort column below n and an order that is
// a permutation of 0..n-1. A stored width travels as 16 bits; 0 comes back as
// 20 pixels.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

inline constexpr std::uint32_t kColumnLayoutVersion = 1;
inline constexpr int kColumnLayoutZeroWidth = 20;

// The section and entry under which each list pane keeps its layout.
inline const QString kDocumentListSection = QStringLiteral("Document Type Settings");
inline const QString kDocumentListEntry = QStringLiteral("Document List");
inline const QString kMessageListSection = QStringLiteral("Message Type Settings");
inline const QString kMessageListEntry = QStringLiteral("Message List");
inline const QString kUserListSection = QStringLiteral("UserDir Type Settings");
inline const QString kUserListEntry = QStringLiteral("User List");
inline const QString kBackupListSection = QStringLiteral("Backup Type Settings");
inline const QString kBackupListEntry = QStringLiteral("Backup List");

struct ColumnLayout
{
    int sort_column = 0;
    bool ascending = true;
    std::vector<int> order;  // column index at each display position
    std::vector<int> widths; // by column
};

QByteArray EncodeColumnLayout(const ColumnLayout& layout);
// The layout in value when it fits a list of column_count columns; a refusal
// with the reason (logged) otherwise.
vc::Status DecodeColumnLayout(const QByteArray& value, int column_count, ColumnLayout* layout);
