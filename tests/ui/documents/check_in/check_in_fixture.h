#pragma once
// Check In on the shell harness: documents checked out here with real work
// files below the working folder, a scripted change check (which files
// changed, which are delta candidates) and a scripted options prompt.
#include "../commands/commands_fixture.h"
#include "ui/shell/options/user_options.h"

#include <set>

namespace vc::test::check_in_fixture {

using Ids = std::vector<std::int64_t>;

class CheckInFixture : public commands_fixture::CommandsFixture
{
public:
    // A document checked out here whose work file holds the content.
    QString CheckedOut(std::int64_t id, const std::string& name, const QByteArray& content = "content")
    {
        Lockable(id, name);
        harness.engine.script.locally_locked_objects.insert(id);
        const QString path = WorkFolder() + QString::fromStdString(name);
        doc_session_fixture::WriteBytes(path, content);
        doc.GetStateObject().AddWork(id, 1, true, path.toStdString(), {1});
        return path;
    }

    // The change check finds these changed, and these among them worth a delta.
    void ChangeCheck(const std::set<std::int64_t>& changed, const std::set<std::int64_t>& delta = {})
    {
        checker.check = [this, changed, delta](const std::vector<documents::WorkFileToCheck>& files,
                                               bool test_delta, documents::WorkFileCheckOutcome& outcome) {
            ++checks;
            checked_with_delta_test = test_delta;
            for (const documents::WorkFileToCheck& file : files) {
                outcome.changed.push_back(changed.count(file.object_id) != 0);
                outcome.delta_candidates.push_back(delta.count(file.object_id) != 0);
            }
            outcome.completed = true;
            if (after_check)
                after_check();
            return documents::WorkFileChecker::kRan;
        };
    }

    // The options prompt answers OK with the choices.
    void ChooseOptions(const CheckInChoices& chosen)
    {
        dialogs.check_in_options = [chosen](bool, bool, CheckInChoices& choices) {
            choices = chosen;
            return vc::shell::kResultOk;
        };
    }

    void SetShowOptions(bool show)
    {
        harness.frame.options.SetItem(&COptions::StoredItems::show_check_in_options, show);
    }
    bool ShowOptions() const { return harness.frame.options.Items().show_check_in_options; }

    std::vector<std::int32_t> QueuedTypes()
    {
        std::vector<std::int32_t> types;
        for (std::size_t i = 0; i < Queue().Count(); ++i)
            types.push_back(Queue().At(i).type);
        return types;
    }
    // The first queued record of the type, or null.
    const Action* Queued(std::int32_t type, std::int64_t id = 0)
    {
        for (std::size_t i = 0; i < Queue().Count(); ++i) {
            const Action& action = Queue().At(i);
            if (action.type == type && (id == 0 || action.object_ids == Ids{id}))
                return &action;
        }
        return nullptr;
    }
    bool HasLockedWork(std::int64_t id) { return doc.IsOpenForEditing(id); }

    int checks = 0;
    bool checked_with_delta_test = false;
    // Runs at the end of the change check (the user at work meanwhile).
    std::function<void()> after_check;
};

} // namespace vc::test::check_in_fixture
