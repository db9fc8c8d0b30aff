#pragma once
// The hand-over record of one run of the create wizard: what the caller asks
// for (mode, caption, files or directory, template), the creation settings
// the pages complete, and what the wizard needs to show (users, share groups,
// a private copy of the folder tree, the program's services). Everything but
// its own texts, lists and the key signatures is the caller's and outlives
// the run.
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "ui/shell/ports/security_dialogs.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class CFolderTree;
class CreateWizServices;
class QWidget;
class vellumcrest_share_groups;
class vellumcrest_user_info;
struct DocumentCreateSettings;

enum CreateWizMode : std::int32_t {
    kCreateWizNewDocument = 0,
    kCreateWizNewFolder = 1,
    kCreateWizImportFiles = 2,
    kCreateWizImportDirectory = 3,
    kCreateWizImportDetected = 4,
    kCreateWizInterOfficeCopy = 5,
};

struct CreateWizInfo
{
    std::int32_t mode = kCreateWizNewDocument;
    // Replaces the mode's caption when not empty.
    QString title;
    DocumentCreateSettings* settings = nullptr;
    // The file-name pattern of a new document's template; empty: "*." and
    // the extension of the document's name.
    QString template_key;
    // The files to import; for a new document, the file the wizard made.
    QStringList* files = nullptr;
    // The key signatures made while choosing users; made by the share page
    // when it needs them, then the caller's.
    std::unique_ptr<vc::shell::KeySignatures> key_signatures;
    CreateWizServices* services = nullptr;
    vellumcrest_user_info* users = nullptr;
    const vellumcrest_share_groups* share_groups = nullptr;
    QWidget* parent = nullptr;
    CFolderTree* folder_tree = nullptr;
    // Mode 3: the directory to import, and whether its sub-directories go too.
    QString directory;
    bool recursive = false;
};
