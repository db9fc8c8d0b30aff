#pragma once
// The documents controller as the property pages see it: a user name, the
// status texts, the documents with a work file, a scripted prompter, a
// clock the test moves and the engine the test gives it.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "support/ui/manual_clock.h"
#include "support/ui/scripted_prompter.h"
#include "ui/documents/properties/document_properties_services.h"

#include <cstdint>
#include <set>

namespace vc::test {

class FakeDocumentPropertiesServices : public DocumentPropertiesServices
{
public:
    QString GetCurrentUserName() const override { return user_name; }
    const QStringList& GetStatusTexts() const override { return status_texts; }
    bool HasWork(std::int64_t object_id) const override { return work_ids.count(object_id) != 0; }
    Prompter& GetPrompter() override { return prompter; }
    const Clock& GetClock() const override { return clock; }
    vc::shell::EnginePort& GetEngine() override
    {
        VC_CHECK(engine != nullptr, "FakeDocumentPropertiesServices::GetEngine");
        return *engine;
    }

    QString user_name = QStringLiteral("alice");
    QStringList status_texts;
    std::set<std::int64_t> work_ids;
    ScriptedPrompter prompter;
    ManualClock clock;
    vc::shell::EnginePort* engine = nullptr;
};

} // namespace vc::test
