#pragma once
// What the documents pane asks of the rest of the program: the documents
// controller for everything the user does to rows and searches (the pane
// decides nothing itself), the filter tree that documents are dragged onto,
// and the main window (the routing every area's pane shares: the tree Tab
// reaches, the row menu's owner, default and enabling).
//
// NullDocumentsPaneHost answers for a program without a documents
// controller: no command is enabled, nothing may be modified, gestures go
// nowhere; the window's part is the wiring it was given, and the tree the
// one documents are dragged onto.
#include "ui/documents/pane/doc_search_criteria.h"
#include "ui/shell/area_panes/area_pane_host.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QComboBox;

namespace vc::shell {
class CHostTreeView;
class ClientWindowProbe;
} // namespace vc::shell

namespace vc::documents {

class DocumentsPaneHost : public shell::AreaPaneHost
{
public:
    using Ids = std::vector<std::int64_t>;

    // The document command code of Properties.
    static constexpr int kPropertiesCommand = 24;

    using AreaPaneHost::AreaPaneHost;

    // --- clicks on rows ---
    virtual void DocumentClickTasks() = 0;
    virtual void DocumentClickNotes() = 0;
    virtual void FlagDocumentsCommand(bool flag) = 0;
    virtual void DocumentClickSharelist() = 0;
    virtual void ShowLockInformation() = 0;
    virtual void OnDocumentDoubleClick() = 0;
    // Refreshes the status bar from the selection.
    virtual void GetStatusText() = 0;

    // --- rename and moves ---
    virtual bool IsCommandEnabled(int code) = 0;
    // Whether the current user may change the document's name and folder.
    virtual bool CanModifyMetadata(std::int64_t id) = 0;
    // The Properties path with a proposed name (the rename in place).
    virtual void EditBasicProperties(const QString& name) = 0;
    virtual void MoveDocuments(const Ids& ids, const QStringList& folders) = 0;
    // The dragged documents were dropped on another running client's window.
    virtual void OnDropDocumentsOnWindow(const QPoint& screen_point) = 0;

    // --- search form ---
    virtual void SearchClick(const DocSearchCriteria& criteria) = 0;
    virtual void UpdateDocumentRows() = 0;
    virtual void FillStatusCombo(QComboBox& combo) = 0;
    virtual QStringList GetUserNames() = 0;

    // --- the rest of the window ---
    virtual QString GetCurrentUserName() = 0;
    // Whether another running client's main window lies under the point.
    virtual bool IsClientWindowAtPoint(const QPoint& screen_point) = 0;
    // Null when there is none.
    virtual shell::CHostTreeView* FilterTree() = 0;
};

class NullDocumentsPaneHost : public DocumentsPaneHost
{
public:
    NullDocumentsPaneHost() = default;
    // The wiring's tree is a CHostTreeView (or none); the probe outlives the host.
    explicit NullDocumentsPaneHost(shell::AreaPaneWiring wiring,
                                   const shell::ClientWindowProbe* probe = nullptr);

    void DocumentClickTasks() override {}
    void DocumentClickNotes() override {}
    void FlagDocumentsCommand(bool /*flag*/) override {}
    void DocumentClickSharelist() override {}
    void ShowLockInformation() override {}
    void OnDocumentDoubleClick() override {}
    void GetStatusText() override {}
    bool IsCommandEnabled(int /*code*/) override { return false; }
    bool CanModifyMetadata(std::int64_t /*id*/) override { return false; }
    void EditBasicProperties(const QString& /*name*/) override {}
    void MoveDocuments(const Ids& /*ids*/, const QStringList& /*folders*/) override {}
    void OnDropDocumentsOnWindow(const QPoint& /*screen_point*/) override {}
    void SearchClick(const DocSearchCriteria& /*criteria*/) override {}
    void UpdateDocumentRows() override {}
    void FillStatusCombo(QComboBox& /*combo*/) override {}
    QStringList GetUserNames() override { return {}; }
    QString GetCurrentUserName() override { return {}; }
    bool IsClientWindowAtPoint(const QPoint& screen_point) override;
    shell::CHostTreeView* FilterTree() override;

private:
    const shell::ClientWindowProbe* probe_ = nullptr;
};

} // namespace vc::documents
