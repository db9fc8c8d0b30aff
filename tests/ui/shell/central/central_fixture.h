#pragma once
// The central interface on the shell harness, with area fakes that also
// write one shared log, so that tests see the order across areas, and list
// views that keep each area's filter.
#include "../actions/action_pump_bench.h"
#include "support/shell/shell_harness.h"
#include "ui/shell/central/area_views.h"
#include "ui/shell/central/central_interface.h"

#include <QDir>

#include <functional>
#include <utility>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vc::test {

// Calls of the areas and the pane host, across all of them, in order.
class SharedOrder
{
public:
    void Add(std::string call)
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        calls_.push_back(std::move(call));
    }
    std::vector<std::string> calls() const
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

struct OrderedDocuments : FakeDocumentsArea
{
    explicit OrderedDocuments(SharedOrder& order) : order(order) {}
    bool Start(const vc::shell::LoginSummary& login) override
    {
        return order.Add("documents.Start"), FakeDocumentsArea::Start(login);
    }
    void SessionStateInit(bool connection_lost) override
    {
        order.Add("documents.SessionStateInit");
        FakeDocumentsArea::SessionStateInit(connection_lost);
    }
    QString GetHeaderName(std::int64_t id) const override
    {
        FakeDocumentsArea::GetHeaderName(id);
        const auto found = header_names.find(id);
        return found == header_names.end() ? QString() : found->second;
    }
    void ServerResponseObjectsDeleted(const Ids& ids) override
    {
        FakeDocumentsArea::ServerResponseObjectsDeleted(ids);
        deleted_ids.insert(deleted_ids.end(), ids.begin(), ids.end());
        if (while_deleting)
            std::exchange(while_deleting, nullptr)();
    }
    void ServerResponseDownloadDequeue(Action& action) override
    {
        FakeDocumentsArea::ServerResponseDownloadDequeue(action);
        if (while_dequeuing)
            std::exchange(while_dequeuing, nullptr)();
    }
    SharedOrder& order;
    // Runs once, during the next finished download (a dialog of the area).
    std::function<void()> while_dequeuing;
    // The document names the area answers, by id.
    std::map<std::int64_t, QString> header_names;
    // The ids of the deletion answers handed in, in order.
    Ids deleted_ids;
    // Runs once, during the next deletion answer (a dialog of the area).
    std::function<void()> while_deleting;
};
struct OrderedMessages : FakeMessagesArea
{
    explicit OrderedMessages(SharedOrder& order) : order(order) {}
    bool Start(const vc::shell::LoginSummary& summary) override
    {
        return order.Add("messages.Start"), FakeMessagesArea::Start(summary);
    }
    void StoreState() override { order.Add("messages.StoreState"); }
    SharedOrder& order;
};
struct OrderedBackup : FakeBackupArea
{
    explicit OrderedBackup(SharedOrder& order) : order(order) {}
    bool LoadStateObject() override
    {
        return order.Add("backup.LoadStateObject"), FakeBackupArea::LoadStateObject();
    }
    void StoreState() override { order.Add("backup.StoreState"); }
    SharedOrder& order;
};
struct OrderedChat : FakeChatArea
{
    explicit OrderedChat(SharedOrder& order) : order(order) {}
    bool Start() override { return order.Add("chat.Start"), FakeChatArea::Start(); }
    void StoreState() override { order.Add("chat.StoreState"); }
    SharedOrder& order;
};

class FakeAreaViews : public vc::shell::AreaViews
{
public:
    std::map<vc::shell::AreaType, std::uint32_t> filters{{vc::shell::AreaType::Documents, 101},
                                                         {vc::shell::AreaType::Messages, 201},
                                                         {vc::shell::AreaType::Backup, 301},
                                                         {vc::shell::AreaType::Users, 401}};
    vc::shell::AreaType active = vc::shell::AreaType::Documents;
    bool enabled = true;

    std::uint32_t CurrentFilter(vc::shell::AreaType area) const override { return filters.at(area); }
    void Activate(vc::shell::AreaType area, std::uint32_t filter) override
    {
        active = area;
        if (filter != 0)
            filters[area] = filter;
    }
    void EnableAll(bool enable) override { enabled = enable; }
};

// The areas the central interface answers through in place of the area
// fakes: real controllers' areas, made before the fixture (none: the fakes).
struct CentralAreas
{
    vc::shell::DocumentsArea* documents = nullptr;
    vc::shell::BackupArea* backup = nullptr;
};

class CentralFixture
{
public:
    explicit CentralFixture(CentralAreas areas = {})
        : documents_port(areas.documents != nullptr ? *areas.documents : documents),
          backup_port(areas.backup != nullptr ? *areas.backup : backup)
    {
        QDir().mkpath(links_folder());
    }

    vc::shell::CentralInterfacePorts Ports()
    {
        return {harness.engine,
                harness.frame,
                harness.panes,
                views,
                harness.folders,
                documents_port,
                messages,
                backup_port,
                harness.users,
                chat,
                document_steps,
                harness.prompter,
                harness.waits,
                *secure_deleter,
                harness.mail,
                harness.window.target(),
                links_folder() + "documents",
                links_folder() + "desktop",
                [this](const QString&) { return folder_encrypted; },
                [this] { return flush_dialog.get(); },
                [this] { flush_dialog.reset(); }};
    }
    QString links_folder() const { return harness.data_folder.path() + "/links/"; }

    // An online session on the fake engine, then the central interface's start.
    bool StartSession() { return harness.StartOnline() && central->Start({}); }

    vc::shell::ActionQueue& Queue() { return central->Pump().Queue(); }
    // The start texts of the queued actions, head first.
    std::vector<QString> StartTexts()
    {
        std::vector<QString> texts;
        for (std::size_t i = 0; i < Queue().Count(); ++i)
            texts.push_back(Queue().At(i).start_text);
        return texts;
    }

    ShellHarness harness;
    SharedOrder order;
    OrderedDocuments documents{order};
    OrderedMessages messages{order};
    OrderedBackup backup{order};
    OrderedChat chat{order};
    // What the central interface answers through: the fakes above unless
    // the fixture was made with other areas.
    vc::shell::DocumentsArea& documents_port;
    vc::shell::BackupArea& backup_port;
    FakeAreaViews views;
    FakeDocumentSteps document_steps;
    bool folder_encrypted = false;
    // The window's flush dialog; none unless a test gives one.
    std::unique_ptr<vc::shell::SecureDeleteFlushDialog> flush_dialog;
    // The deleter the central interface is made with; a test of the real
    // queue points it elsewhere and makes the central interface again.
    vc::shell::SecureDeleter* secure_deleter = &harness.secure_deleter;
    std::unique_ptr<vc::shell::CentralInterface> central = MakeCentral();

    std::unique_ptr<vc::shell::CentralInterface> MakeCentral()
    {
        QDir().mkpath(links_folder() + "documents");
        QDir().mkpath(links_folder() + "desktop");
        return std::make_unique<vc::shell::CentralInterface>(Ports());
    }
};

} // namespace vc::test
