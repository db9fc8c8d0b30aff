#pragma once
// The document commands on the shell harness: an online session of the
// documents controller with its state, documents the fake engine knows
// (lockable by alice unless told otherwise, free or locked elsewhere), the
// lock requests the commands queued, and the pump messages they posted.
#include "../controller/doc_session_fixture.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"

#include <QCoreApplication>

#include <sys/stat.h>

namespace vc::test::commands_fixture {

class CommandsFixture : public doc_session_fixture::DocSessionFixture
{
public:
    // The session is up and the controller has its state.
    bool Begin() { return StartSession() && doc.Start({}); }

    // A document alice may lock.
    void Lockable(std::int64_t id, const std::string& name = "Plan.odt",
                  const std::vector<std::string>& folders_of_document = {})
    {
        KnowDocument(id, name, false, folders_of_document);
        harness.engine.script.permissions.insert({"can_lock_object", id});
    }
    void LockedBy(std::int64_t id, const std::string& user)
    {
        harness.engine.script.remote_lock_users[id] = user;
    }

    const vc::shell::ActionQueue& Queue() { return central->Pump().Queue(); }
    // The ids of the queued record at the position.
    std::vector<std::int64_t> QueuedIds(std::size_t index = 0) { return Queue().At(index).object_ids; }
    // Pump messages that reached the window.
    std::size_t PumpMessages()
    {
        QCoreApplication::processEvents();
        std::size_t count = 0;
        for (const RecordedMessage& message : harness.window.messages())
            count += message.number == vc::shell::ActionPump::kPumpActionsMessage ? 1 : 0;
        return count;
    }
    std::vector<QString> PromptTexts() const
    {
        std::vector<QString> texts;
        for (const AskedPrompt& asked : harness.prompter.asked())
            texts.push_back(asked.text);
        return texts;
    }
};

inline bool IsReadOnlyPath(const QString& path)
{
    struct stat status
    {
    };
    return ::stat(path.toStdString().c_str(), &status) == 0 && (status.st_mode & 0222) == 0;
}

} // namespace vc::test::commands_fixture
