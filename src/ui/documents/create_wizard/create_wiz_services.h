#pragma once
// What the create wizard needs of the program besides the share controls'
// services: the controller's status texts, a new file name in the user's
// temporary folder, the user's option to securely delete imported files, the
// session test, the warning dialogs and the key signing on demand.
#include "ui/documents/sharing/share_list_editor_services.h"

class QWidget;

namespace vc::shell {
class SecurityDialogs;
}

class CreateWizServices : public ShareListEditorServices
{
public:
    // The document status texts met so far, in the order met.
    virtual QStringList GetStatusTexts() = 0;
    // A path in the user's temporary folder for the file name, naming no
    // existing entry; empty when there is none.
    virtual QString CreateTempFileName(const QString& file_name) = 0;
    // The user's temporary folder; empty when there is none.
    virtual QString GetTempFolder() = 0;
    // The user option "Secure Delete imported file by default".
    virtual bool SecureDeleteImportsByDefault() = 0;
    // Online and ready, or offline and ready.
    virtual bool IsSessionReady() = 0;
    // Shows the warning of the kind unless the user turned it off.
    virtual void DoWarning(int warning_kind, QWidget* parent) = 0;
    virtual vc::shell::SecurityDialogs& GetSecurityDialogs() = 0;
};
