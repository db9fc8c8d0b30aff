/*
 * Gives tests of the documents pane a controller they can script and inspect. RecordingPaneHost
 * answers the pane's questions from public fields and writes its requests into public containers,
 * so a test sets the fields, drives the pane and then reads what was recorded. Plain commands
 * share one ordered list of strings, while requests with arguments go to vectors of their own, so
 * the order between the two groups is not kept. DocPaneFixture ties the host to a CDocView, and
 * SampleRow makes rows for its Fill.
 */
#pragma once
// The documents pane over a recording host: what the pane asked of the
// controller, with answers the test sets.
#include "ui/documents/pane/doc_list_view.h"
#include "ui/documents/pane/doc_view.h"
#include "ui/documents/pane/documents_pane_host.h"
#include "ui/documents/queries/fill_status_combo.h"
#include "ui/shell/area_panes/area_pane_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSet>

#include <string>
#include <vector>

namespace vc::test {

class RecordingPaneHost : public vc::documents::DocumentsPaneHost
{
public:
    void DocumentClickTasks() override { calls.emplace_back("tasks"); }
    void DocumentClickNotes() override { calls.emplace_back("notes"); }
    // The argument shows in the recorded text: true gives "flag(true)", false gives plain "flag".
    void FlagDocumentsCommand(bool flag) override { calls.emplace_back(flag ? "flag(true)" : "flag"); }
    void DocumentClickSharelist() override { calls.emplace_back("sharelist"); }
    void ShowLockInformation() override { calls.emplace_back("lock"); }
    void OnDocumentDoubleClick() override { calls.emplace_back("default"); }
    // Counted apart from calls, so a test can compare the whole of calls without listing the
    // status refreshes.
    void GetStatusText() override { ++status_requests; }
    // Any code but kPropertiesCommand is reported as disabled, whatever properties_enabled says.
    bool IsCommandEnabled(int code) override { return code == kPropertiesCommand && properties_enabled; }
    bool CanModifyMetadata(std::int64_t id) override
    {
        // Recorded before answering, so a refused id is listed too.
        metadata_asked.push_back(id);
        return may_modify;
    }
    void EditBasicProperties(const QString& name) override { renames.push_back(name); }
    void MoveDocuments(const Ids& ids, const QStringList& folders) override
    {
        moves.emplace_back(ids, folders);
    }
    void OnDropDocumentsOnWindow(const QPoint& point) override { window_drops.push_back(point); }
    void SearchClick(const vc::documents::DocSearchCriteria& criteria) override
    {
        searches.push_back(criteria);
    }
    void UpdateDocumentRows() override { calls.emplace_back("rows"); }
    // The leading :: is needed: inside the class the plain name finds this one-argument member,
    // which hides the free function.
    void FillStatusCombo(QComboBox& combo) override { ::FillStatusCombo(combo, statuses); }
    QStringList GetUserNames() override { return user_names; }
    QString GetCurrentUserName() override { return current_user; }
    void FocusFilterTree() override { calls.emplace_back("focus tree"); }
    bool IsClientWindowAtPoint(const QPoint& /*point*/) override { return client_window; }
    vc::shell::CHostTreeView* FilterTree() override { return tree; }
    void SetRowMenuDefault(QMenu& menu) override { MarkDefaultCommand(menu, default_command); }

    // Sets plain commands from enabled_commands and leaves separators and submenu entries as they
    // were. The set starts empty, so by default each plain command ends up disabled.
    void UpdateRowMenu(QMenu& menu) override
    {
        updated_menus.push_back(&menu);
        for (QAction* action : menu.actions()) {
            if (!action->isSeparator() && action->menu() == nullptr)
                action->setEnabled(enabled_commands.contains(action->data().toUInt()));
        }
    }

    bool properties_enabled = true;
    bool may_modify = true;
    bool client_window = false;
    QString current_user = QStringLiteral("alice");
    QStringList user_names;
    QStringList statuses;
    std::uint32_t default_command = 32785;
    // The row menu's items the host enables.
    QSet<std::uint32_t> enabled_commands;
    // Not owned. A test that points this at its own tree must keep that tree alive for as long as
    // the pane may use it.
    vc::shell::CHostTreeView* tree = nullptr;

    std::vector<std::string> calls;
    // Kept to compare addresses; nothing here keeps a menu alive, so don't dereference them later.
    std::vector<const QMenu*> updated_menus;
    int status_requests = 0;
    std::vector<std::int64_t> metadata_asked;
    std::vector<QString> renames;
    std::vector<std::pair<Ids, QStringList>> moves;
    std::vector<QPoint> window_drops;
    std::vector<vc::documents::DocSearchCriteria> searches;
};

// A plain document row: "report.txt" in Reports, 2048 bytes, read by Manager.
inline DocumentRowData SampleRow(std::int64_t id, const QString& name = QStringLiteral("report.txt"))
{
    DocumentRowData row;
    row.object_id = id;
    row.name = name;
    row.folders = {QStringLiteral("Reports"), QStringLiteral("2024")};
    row.modifier = QStringLiteral("bob");
    row.access_level = QStringLiteral("Manager");
    row.total_size = 2048;
    row.last_modified = 1700000000;
    row.timestamp = 42;
    return row;
}

// The pane built and initialised as the list host does it, shown at a fixed size.
struct DocPaneFixture : AreaPaneFixture<vc::documents::CDocView, RecordingPaneHost>
{
    DocPaneFixture() : AreaPaneFixture(500) {}

    // Redisplay runs once after the last row, and for an empty list too. Nothing here removes the
    // rows of an earlier call.
    void Fill(const std::vector<DocumentRowData>& rows)
    {
        for (const DocumentRowData& row : rows)
            pane.FillRow(row);
        pane.Redisplay();
    }
};

} // namespace vc::test
