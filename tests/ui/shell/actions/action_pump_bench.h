#pragma once
// The pump on the shell harness: an online session, the queue started and
// the login-time checks done unless a test says otherwise. The document
// steps record their calls and may run code while they run (a modal
// dialog whose loop re-enters the pump).
#include "support/shell/call_log.h"
#include "support/shell/shell_harness.h"
#include "ui/shell/actions/action_pump.h"

#include <functional>
#include <memory>

namespace vc::test {

class FakeDocumentSteps : public vc::shell::DocumentSteps, public CallLog
{
public:
    std::function<void()> while_running;

    void ViewDocument(std::int64_t, bool, bool) override { Run("ViewDocument"); }
    void EditDocument(std::int64_t, bool, bool) override { Run("EditDocument"); }
    void ExportDocument(std::int64_t, std::int32_t) override { Run("ExportDocument"); }
    void ExportDocuments(const Ids&, const QStringList&, const QString&) override { Run("ExportDocuments"); }
    void ArchiveDocuments(const Ids&, std::int32_t) override { Run("ArchiveDocuments"); }
    void WorkWithDocuments(const Ids&, std::uint32_t) override { Run("WorkWithDocuments"); }
    void EditDocumentProperties(std::int64_t, int mode, const QString&, bool, bool&) override
    {
        Run("EditDocumentProperties " + std::to_string(mode));
    }
    void EditDocumentVersions(std::int64_t, bool, bool&) override { Run("EditDocumentVersions"); }
    void EditDocumentShareList(const Ids&, std::uint32_t, bool, const std::vector<bool>&) override
    {
        Run("EditDocumentShareList");
    }
    void MoveDocuments(const Ids&, const std::vector<bool>&, const QStringList&, const QStringList&) override
    {
        Run("MoveDocuments");
    }
    void CopyDocuments(const Ids&, const QStringList&, const QString&) override { Run("CopyDocuments"); }
    void CompareChanges(std::int64_t) override { Run("CompareChanges"); }

private:
    void Run(const std::string& name)
    {
        Record(name);
        if (while_running)
            while_running();
    }
};

struct ActionPumpBench
{
    ActionPumpBench()
    {
        EXPECT_TRUE(harness.StartOnline());
        harness.frame.login_checks_done = true;
        pump.Start();
    }

    // A record of the type and owner with the given object ids.
    static std::unique_ptr<Action> Record(std::int32_t type, std::uint32_t owner,
                                          std::vector<std::int64_t> ids = {})
    {
        auto action = std::make_unique<Action>();
        action->type = type;
        action->owner_id = owner;
        action->object_ids = std::move(ids);
        return action;
    }
    // A type 1 record: the smallest request that always has its payload.
    static std::unique_ptr<Action> StatusRecord(std::uint32_t owner)
    {
        auto action = Record(1, owner);
        action->status_text = QStringLiteral("Away");
        return action;
    }
    // The request methods the engine accepted, in order.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> names;
        for (const FakeRequest& request : harness.engine.requests())
            names.push_back(request.name);
        return names;
    }
    // What the response handling does with an answered request.
    void Answer() { pump.Queue().TakeCurrentAction().reset(); }
    std::vector<QString> Prompts() const
    {
        std::vector<QString> texts;
        for (const AskedPrompt& asked : harness.prompter.asked())
            texts.push_back(asked.text);
        return texts;
    }

    ShellHarness harness;
    FakeDocumentSteps document_steps;
    vc::shell::ActionPump pump{{harness.engine, harness.frame, harness.documents, harness.messages,
                                document_steps, harness.prompter, harness.window.target()}};
};

} // namespace vc::test
