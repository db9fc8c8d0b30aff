// The commands View, Edit and the row's icon clicks hand on to that do not
// run in this version yet: each tells the user so and answers false. Each
// goes when its command lands.
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/ports/unavailable_dialogs.h"

bool CDocInterface::EditDocumentProperties(std::int64_t /*id*/, int /*mode*/, bool /*read_only*/)
{
    vc::shell::ShowUnavailable(ports_.prompter, ports_.dialog_parent);
    return false;
}
