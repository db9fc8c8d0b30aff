#pragma once
// What the documents pane asks of the rest of the program: the documents
// controller for everything the user does to rows and searches (the pane
// decides nothing itself), the filter tree that documents are dragged onto,
// and the main window that owns the row menu's commands.
//
// NullDocumentsPaneHost answers for a program without a documents
// controller: no command is enabled, nothing may be modified, gestures go
// nowhere; the tree, the command owner and the menu's default and enabling
// are the ones it was given.
#include "ui/documents/pane/doc_search_criteria.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QComboBox;
class QMenu;

namespace vc::shell {
class CHostTreeView;
class ClientWindowProbe;
} // namespace vc::shell

namespace vc::documents {

class DocumentsPaneHost
{
public:
    using Ids = std::vector<std::int64_t>;

    // The document command code of Properties.
    static constexpr int kPropertiesCommand = 24;

    virtual ~DocumentsPaneHost() = default;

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
    virtual void FocusFilterTree() = 0;
    // Whether another running client's main window lies under the point.
    virtual bool IsClientWindowAtPoint(const QPoint& screen_point) = 0;
    // Null when there is none.
    virtual shell::CHostTreeView* FilterTree() = 0;
    // Takes the row menu's commands; null when there is none.
    virtual QWidget* CommandOwner() = 0;
    // Marks the command a double click runs as the menu's default item.
    virtual void SetDocumentMenuDefault(QMenu& menu) = 0;
    // Enables the row menu's own items (not its submenus') as the command
    // owner enables the same commands in its menus; asked whenever the menu
    // or one of its submenus is about to show.
    virtual void UpdateDocumentMenu(QMenu& menu) = 0;
};

class NullDocumentsPaneHost : public DocumentsPaneHost
{
public:
    NullDocumentsPaneHost() = default;
    // The tree and the owner may go first: they are watched, not owned.
    NullDocumentsPaneHost(shell::CHostTreeView* tree, QWidget* command_owner,
                          std::function<void(QMenu&)> set_menu_default = {},
                          const shell::ClientWindowProbe* probe = nullptr,
                          std::function<void(QMenu&)> update_menu = {});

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
    void FocusFilterTree() override;
    bool IsClientWindowAtPoint(const QPoint& screen_point) override;
    shell::CHostTreeView* FilterTree() override;
    QWidget* CommandOwner() override { return command_owner_; }
    void SetDocumentMenuDefault(QMenu& menu) override;
    // By the function it was given; without one no item is enabled.
    void UpdateDocumentMenu(QMenu& menu) override;

private:
    QPointer<QWidget> tree_;
    QPointer<QWidget> command_owner_;
    std::function<void(QMenu&)> set_menu_default_;
    const shell::ClientWindowProbe* probe_ = nullptr;
    std::function<void(QMenu&)> update_menu_;
};

} // namespace vc::documents
