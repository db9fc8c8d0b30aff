#pragma once
// Whether the desktop has a default application for a type, asked of
// xdg-mime - the desktop's own tool for the question, which reads the same
// associations as xdg-open. A type is a MIME type ("application/pdf") or the
// handler type of an address kind ("x-scheme-handler/https"). Where the tool
// is missing, fails or does not answer in time, the answer is "unknown" and
// callers go on as if there were an application: only a clear "none" stops
// them.
#include <QString>
#include <QStringList>

enum class HandlerAnswer {
    Found,
    None,
    Unknown,
};

struct HandlerQuery
{
    HandlerAnswer answer = HandlerAnswer::Unknown;
    QString detail; // the application found, or why there is no answer
};

// Found when any of the types has a default application; None only when
// every type was answered and none has one.
HandlerQuery DefaultApplicationFor(const QStringList& types);

// The file's MIME type and the types it inherits, most particular first.
QStringList MimeTypesOfFile(const QString& path);
