#pragma once
// What the documents pane asks of the documents controller while the
// controller serves only part of the pane: the searches and the search
// form's user and status lists, the rewritten list, the status line, the
// current user, the enabling of the row menu's commands, the double click,
// the icon clicks, the rename in place and the drop of rows onto a folder go
// to the controller, a drop on another client's window to the function set
// for it (the central interface's hand-over); the rest answers as the null host
// does (the row menu's items are enabled by the function it was given).
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/pane/documents_pane_host.h"
#include "ui/documents/queries/fill_status_combo.h"
#include "ui/shell/ports/engine_port.h"

namespace vc::app {

class DocumentsPaneControllerHost final : public documents::NullDocumentsPaneHost
{
public:
    // The controller and the probe outlive the host.
    DocumentsPaneControllerHost(CDocInterface& controller, shell::AreaPaneWiring wiring,
                                const shell::ClientWindowProbe* probe)
        : NullDocumentsPaneHost(std::move(wiring), probe), controller_(controller)
    {}

    void SearchClick(const documents::DocSearchCriteria& criteria) override
    {
        controller_.SearchClick(criteria);
    }
    void UpdateDocumentRows() override { controller_.UpdateDocumentRows(); }
    void FillStatusCombo(QComboBox& combo) override
    {
        ::FillStatusCombo(combo, controller_.GetStatusTexts());
    }
    QStringList GetUserNames() override { return controller_.GetUserNames(); }
    void GetStatusText() override { controller_.UpdateStatusText(); }
    bool IsCommandEnabled(int code) override { return controller_.IsCommandEnabled(code); }
    QString GetCurrentUserName() override { return controller_.GetCurrentUserName(); }
    void OnDocumentDoubleClick() override { controller_.OnDocumentDoubleClick(); }
    void DocumentClickNotes() override { controller_.DocumentClickNotes(); }
    void DocumentClickTasks() override { controller_.DocumentClickTasks(); }
    void DocumentClickSharelist() override { controller_.DocumentClickSharelist(); }
    // The flag and lock commands read the session's state: a row left over
    // from an ended session asks nothing.
    void FlagDocumentsCommand(bool /*flag*/) override
    {
        if (controller_.HasStateObject())
            controller_.FlagDocumentsCommand(0);
    }
    void ShowLockInformation() override
    {
        if (controller_.HasStateObject())
            controller_.ShowLockInformation();
    }

    // The rename in place and the drop of rows onto a folder of the tree.
    bool CanModifyMetadata(std::int64_t id) override
    {
        bool allowed = false;
        return controller_.HasStateObject() &&
               controller_.GetEngine().can_modify_object_metadata(id, allowed) && allowed;
    }
    void EditBasicProperties(const QString& name) override
    {
        if (controller_.HasStateObject())
            controller_.EditBasicProperties(&name);
    }
    void MoveDocuments(const Ids& ids, const QStringList& folders) override
    {
        if (controller_.HasStateObject())
            controller_.MoveDocuments(ids, nullptr, folders, nullptr);
    }

    // Rows dropped on a window outside this one.
    void SetWindowDrop(std::function<void(const QPoint&)> drop) { window_drop_ = std::move(drop); }
    void OnDropDocumentsOnWindow(const QPoint& screen_point) override
    {
        if (window_drop_ && controller_.HasStateObject())
            window_drop_(screen_point);
    }

private:
    CDocInterface& controller_;
    std::function<void(const QPoint&)> window_drop_;
};

} // namespace vc::app
