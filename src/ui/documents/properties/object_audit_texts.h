#pragma once
// The names and texts of the audit dialog and its share-list details: the
// controls' ids, the row codes of the signature list, the placements and
// list entries in the profile, the titles by object kind, and the note on
// what each signature covers.
#include <QString>

#include <cstdint>

inline constexpr int kIdAuditList = 1129;
inline constexpr int kIdAuditSignatureList = 1245;
inline constexpr int kIdAuditListLabel = 1187;
inline constexpr int kIdAuditSignatureListLabel = 1188;
inline constexpr int kIdAuditDetails = 1554;
inline constexpr int kIdAuditVerifyEntry = 1553;
inline constexpr int kIdAuditVerifySignature = 1552;
inline constexpr int kIdAuditDetailsAdded = 1381;
inline constexpr int kIdAuditDetailsRemoved = 1469;

inline constexpr int kAuditDialogIcon = 132;

// The signature list's item data: the two object-wide rows, and for the
// version at index i of the snapshot i + 1 (metadata) and -(i + 1)
// (datastream).
inline constexpr std::int32_t kMetadataRowCode = 0x7FFFFFFF;
inline constexpr std::int32_t kShareListRowCode = 0x7FFFFFFE;

inline const QString kAuditDialogPlacement = QStringLiteral("Audit Dialog");
inline const QString kAuditDetailsDialogPlacement = QStringLiteral("Modify Share List Audit Details Dialog");

inline constexpr std::uint32_t kDocumentObjectKind = 1;
inline constexpr std::uint32_t kMessageObjectKind = 2;

// What a signature shown in the dialog covers.
enum class AuditSignatureSubject {
    AuditEntry,
    Metadata,
    ShareList,
    VersionMetadata,
    VersionDatastream,
};

// Both fatal for a kind other than a document's or a message's.
QString AuditDialogTitle(std::uint32_t object_kind);
QString AuditSignatureNote(std::uint32_t object_kind, AuditSignatureSubject subject);
// "Reader", "Author" and "Manager" for the three levels; any other word
// (another user's signed change may carry one) in decimal.
QString AuditPermissionText(std::int32_t word);
