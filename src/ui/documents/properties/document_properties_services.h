#pragma once
// What the document property pages ask of the documents controller: the
// signed-in user, the status texts met in this session (for the status
// combo), whether a document has a work record here, and the prompter
// their questions go through.
#include <QString>
#include <QStringList>

#include <cstdint>

class Prompter;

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
};
