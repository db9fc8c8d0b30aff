#pragma once
// What the command handlers ask of the main window itself: the lists'
// selections, the Shift key, the main menu's item texts, the new-document
// file types and the trace-log path. The program's window implements it;
// tests answer from fields.
#include "ui/shell/ports/pane_host_port.h"

#include <QString>

#include <cstdint>

namespace vc::shell {

class CommandWindowPort
{
public:
    virtual ~CommandWindowPort() = default;

    // The object id of the first selected row of the area's list; 0 when none is selected.
    virtual std::int64_t GetSelectedRowUserData(AreaType list) const = 0;
    // Selects every row of the area's list, focuses the first, selection mark 0.
    virtual void SelectAllListItems(AreaType list) = 0;
    // Whether Shift is held now.
    virtual bool IsShiftHeld() const = 0;
    // The text of the main menu's item with the id (searching every submenu);
    // for a new-document type, the type's name without its mnemonic.
    virtual QString GetMenuText(int command_id) const = 0;
    // The extension (with its dot) and the template of a new-document file
    // type, by the type's menu text; empty when it has none.
    virtual QString NewTypeExtension(const QString& type_text) const = 0;
    virtual QString NewTypeTemplate(const QString& type_text) const = 0;
    // The trace log's path; empty while there is none.
    virtual QString GetLogFilePath() const = 0;
};

} // namespace vc::shell
