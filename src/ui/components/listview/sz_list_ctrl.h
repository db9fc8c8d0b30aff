#pragma once
// The plain list of the dialogs (a QTreeWidget without root decoration) that
// remembers its column widths in the profile: one binary value of 4 bytes per
// column, each width a 32-bit little-endian integer, in column order. A
// stored value of another size (the dialog's columns changed) is ignored.
#include "ui/components/resize/window_placement.h"

#include <QString>
#include <QTreeWidget>

// The dialogs keep their lists' widths in the section of their placements
// (kDialogSettingsSection), under these entries.
inline const QString kConfirmShareListEntry = QStringLiteral("Confirm Share List");
inline const QString kAuditRemovalsListEntry =
    QStringLiteral("Modify Share List Audit Details Removals List");
inline const QString kAuditAdditionsListEntry =
    QStringLiteral("Modify Share List Audit Details Additions List");
inline const QString kAuditSignatureListEntry = QStringLiteral("Audit Signature List");
inline const QString kAuditListEntry = QStringLiteral("Audit List");
inline const QString kDetectNewWorkFilesListEntry = QStringLiteral("Detect New Work Files List");
inline const QString kTaskRecipientListEntry = QStringLiteral("Task Recipient List");
inline const QString kTasksListEntry = QStringLiteral("Tasks List");
inline const QString kVersionsListEntry = QStringLiteral("Versions List");
inline const QString kBackupReportListEntry = QStringLiteral("Backup Report List");
inline const QString kBackupReportDetailsListEntry = QStringLiteral("Backup Report Details List");

class CszListCtrl : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CszListCtrl(QWidget* parent = nullptr);

    void SaveColumnWidths(const QString& section, const QString& entry) const;
    // Sets the widths when the stored value has one per column (the low 16
    // bits of each), which then stay the user's (column_headings.h);
    // changes nothing otherwise.
    void LoadColumnWidths(const QString& section, const QString& entry);
};
