#pragma once
// What the filter tree view needs of the rest of the shell: the user's
// options (hidden filters, filter counts), the active area and its current
// filter, reporting the user's choice of a filter, moving a folder's
// documents, and finishing a drag that ended over another running client.
#include "ui/components/session_ports/user_options.h"
#include "ui/shell/ports/pane_host_port.h"

#include <QPoint>
#include <QStringList>

#include <cstdint>

namespace vc::shell {

class FilterTreeHost
{
public:
    virtual ~FilterTreeHost() = default;

    virtual const COptions& GetUserOptions() = 0;
    virtual AreaType GetActiveType() const = 0;
    virtual std::uint32_t GetFilter() const = 0;
    // The user chose the filter (never called for the view's own selections).
    virtual void SetFilter(std::uint32_t filter) = 0;
    // Moves the documents of the folder at old_path to new_path.
    virtual void MoveFolderToFolder(const QStringList& new_path, const QStringList& old_path) = 0;
    // A drag ended over another running client's window at the screen point.
    virtual void OnDropDocumentsOnWindow(const QPoint& screen_point) = 0;
};

} // namespace vc::shell
