#pragma once
// One run of the create wizard as the commands see it: what they ask for,
// the settings the user completed, and whether key signatures the user made
// on the way were queued (a failure after that still posts the pump).
#include "ui/documents/create_wizard/create_wiz_info.h"
#include "ui/documents/state/document_create_settings.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct CreateWizRun
{
    std::int32_t mode = kCreateWizNewDocument;
    QString title;
    QString template_key;
    // The file whose place proposes the default folders.
    QString default_folders_path;
    // A folder put after the default folders (an imported directory's own
    // name); empty for none.
    QString extra_default_folder;
    // The owner of the key-signature record: 0, or a batch's owner so that
    // a failed batch drops it too.
    std::uint32_t key_signature_owner = 0;

    DocumentCreateSettings settings;
    QStringList files;
    QString directory;
    bool recursive = false;

    bool key_signatures_queued = false;
};
