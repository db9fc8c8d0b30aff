#pragma once
// What the document property pages ask of the documents controller: the
// signed-in user, the status texts met in this session (for the status
// combo), whether a document has a work record here, and the prompter
// their questions go through; the notes and tasks pages also read the clock
// and ask the engine for users' full names.
#include <QString>
#include <QStringList>

#include <cstdint>

class Clock;
class Prompter;

namespace vc::shell {
class EnginePort;
} // namespace vc::shell

class DocumentPropertiesServices
{
public:
    virtual ~DocumentPropertiesServices() = default;

    virtual QString GetCurrentUserName() const = 0;
    // The distinct status texts met so far, in the order first met.
    virtual const QStringList& GetStatusTexts() const = 0;
    // The document has a work file on this machine (checked out or a
    // read-only copy).
    virtual bool HasWork(std::int64_t object_id) const = 0;
    virtual Prompter& GetPrompter() = 0;
    virtual const Clock& GetClock() const = 0;
    virtual vc::shell::EnginePort& GetEngine() = 0;
};
