#include "ui/documents/ports/document_dialogs.h"

#include "ui/components/dialogs/control_ids.h"

int DocumentDialogs::CreateWizard(CreateWizInfo& /*info*/)
{
    return kIdCancel;
}
