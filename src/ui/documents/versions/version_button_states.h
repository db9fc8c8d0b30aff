#pragma once
// Which commands of the versions dialog a selection allows. A version is
// "ready" when its upload completed and it is at most the document's last
// synchronised version: only a ready version can be written to disk.
//
// Details needs one selected row; View, Export and Archive one ready row of
// a document that is neither uploading nor synchronising; Compare two ready
// rows of such a document whose name has a comparable type. Rollback is the
// Manager's, for one row that is not the newest, while nothing runs and the
// document is not checked out here; Import is the Manager's and the
// Author's, for a document whose versions are all complete and downloaded
// and that is not checked out here. Read-only: neither.
#include "ui/documents/versions/version_row_texts.h"

#include <QString>

struct VersionDocumentFacts
{
    VersionsAccess access = VersionsAccess::Reader;
    bool read_only = false;
    // Uploading or synchronising.
    bool busy = false;
    bool open_for_editing = false;
    bool unsynchronized = false;
    bool has_incomplete = false;
    bool comparable = false;
};

struct VersionSelectionFacts
{
    int count = 0;
    bool first_ready = false;
    bool second_ready = false;
    bool first_is_newest = false;
};

struct VersionButtonStates
{
    bool details = false;
    bool view = false;
    bool export_version = false;
    bool archive = false;
    bool compare = false;
    bool rollback = false;
    bool import = false;

    bool operator==(const VersionButtonStates&) const = default;
};

VersionButtonStates VersionButtonStatesFor(const VersionDocumentFacts& document,
                                           const VersionSelectionFacts& selection);

// The document name's extension, in lower case, is one the comparison takes.
bool IsComparableVersionName(const QString& document_name);
