/*
 * Supplies the audit dialog's wording: the window title, the note on what a signature covers, and
 * the word for a share permission level. Title and note depend on the object kind and first pass
 * the same kind check, so each can test for a document alone and take the other case as a message.
 * The notes come from one table searched by subject.
 */
#include "ui/documents/properties/object_audit_texts.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"

namespace {

struct SubjectNotes
{
    AuditSignatureSubject subject;
    const char* document;
    const char* message;
};

// The lookup goes by subject, so row order is free, but a new AuditSignatureSubject needs a row
// here or asking for its note is fatal. The texts are read as Latin-1.
constexpr SubjectNotes kSubjectNotes[] = {
    {AuditSignatureSubject::AuditEntry, "This digital signature applies to the audit entry.",
     "This digital signature applies to the audit entry."},
    {AuditSignatureSubject::Metadata,
     "This digital signature applies to the document properties.  This includes document name, document "
     "path, notes, and tasks.",
     "This digital signature applies to the message properties.  This includes mesage subject and body, "
     "sender name, recipient names, message thread info, and attachment names."},
    {AuditSignatureSubject::ShareList, "This digital signature applies to the document share list.",
     "This digital signature applies to the message share list."},
    {AuditSignatureSubject::VersionMetadata,
     "This digital signature applies to the document version properties, including description.",
     "This digital signature applies to the message version (attachments) properties."},
    {AuditSignatureSubject::VersionDatastream,
     "This digital signature applies to the document version content.",
     "This digital signature applies to the message version (attachments) content."},
};

void RequireKnownKind(std::uint32_t object_kind, const char* function)
{
    // Kinds 1 and 2 pass; 0 or 3, say, is fatal under the calling function's name.
    if (object_kind != kDocumentObjectKind && object_kind != kMessageObjectKind)
        VC_FATAL_TEXT(function, "unknown object kind");
}

} // namespace

QString AuditDialogTitle(std::uint32_t object_kind)
{
    RequireKnownKind(object_kind, "AuditDialogTitle");
    return object_kind == kDocumentObjectKind ? QStringLiteral("Vellumcrest - Document Audit")
                                              : QStringLiteral("Vellumcrest - Message Audit");
}

QString AuditSignatureNote(std::uint32_t object_kind, AuditSignatureSubject subject)
{
    RequireKnownKind(object_kind, "AuditSignatureNote");
    for (const SubjectNotes& notes : kSubjectNotes)
        if (notes.subject == subject)
            return QString::fromLatin1(object_kind == kDocumentObjectKind ? notes.document : notes.message);
    // Reached only when no row matched; no return follows, so this relies on the macro not coming
    // back.
    VC_FATAL_TEXT("AuditSignatureNote", "unknown subject");
}

QString AuditPermissionText(std::int32_t word)
{
    // Compares the whole word, not single bits: a word that merely contains a level's bits is
    // shown as a number.
    switch (word) {
    case vc::share_permission::kReader:
        return QStringLiteral("Reader");
    case vc::share_permission::kAuthor:
        return QStringLiteral("Author");
    case vc::share_permission::kManager:
        return QStringLiteral("Manager");
    default:
        return QString::number(word);
    }
}
