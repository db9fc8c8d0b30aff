#pragma once
// The filter tree's host in the program: the central interface for options,
// areas, filters and the copy to another running client, the documents
// controller for folder moves.
#include "ui/shell/central/central_interface.h"
#include "ui/shell/filter_tree/filter_tree_host.h"
#include "ui/shell/ports/documents_area.h"

namespace vc::shell {

class CentralFilterTreeHost final : public FilterTreeHost
{
public:
    CentralFilterTreeHost(CentralInterface& central, DocumentsArea& documents)
        : central_(central), documents_(documents)
    {}

    const COptions& GetUserOptions() override { return central_.GetUserOptions(); }
    AreaType GetActiveType() const override { return static_cast<AreaType>(central_.GetActiveType()); }
    std::uint32_t GetFilter() const override { return central_.GetFilter(); }
    void SetFilter(std::uint32_t filter) override { central_.SetFilter(filter); }
    void MoveFolderToFolder(const QStringList& new_path, const QStringList& old_path) override
    {
        documents_.MoveFolderToFolder(new_path, old_path);
    }
    void OnDropDocumentsOnWindow(const QPoint& screen_point) override
    {
        central_.OnDropDocumentsOnWindow(screen_point);
    }

private:
    CentralInterface& central_;
    DocumentsArea& documents_;
};

} // namespace vc::shell
