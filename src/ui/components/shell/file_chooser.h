#pragma once
// Choosing files to open or a file to save, through Qt's file dialog (the
// desktop's own where it offers one). Paths are "/" separated.
//
// One filter per extension, in the caller's order: "*" is all files, "exe"
// executables, any other extension its type's display name (or only the
// bracketed pattern when the type has none); no extensions means all files.
// Saving asks before replacing an existing file; opening takes existing files
// only.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

struct FileFilter
{
    QString description; // as shown: "PDF documents (*.pdf)"
    QString pattern;     // as matched: "*.pdf"
};

// Answers the display name of a dotted extension, or false.
using TypeNameLookup = std::function<bool(const QString& dotted_extension, QString& name)>;

std::vector<FileFilter> BuildFileFilters(const QStringList& extensions, const TypeNameLookup& type_name);
// The filters as Qt's dialog takes them: the description, its bracket naming
// the pattern that is matched here.
QStringList FileDialogNameFilters(const std::vector<FileFilter>& filters);

// paths: in, the initial file name as its first entry (if any); out, every
// chosen path. True when the dialog was confirmed.
bool GetXXXXPathFilenames(const QStringList& extensions, QWidget* owner, QStringList& paths,
                          const QString& title, bool save, bool multi_select);

// path: in, the initial file name; out, the chosen path.
bool GetPathFilename(QString& path, const QString& title, const QStringList& extensions, bool save,
                     QWidget* owner);
bool GetSavePathFilename(QString& path, const QString& title, const QString& extension, QWidget* owner);
// Saving under a name the caller completes (a suffix added): the name is
// completed in the dialog when it is confirmed, so that the question about
// replacing an existing file is asked about the file that will be written.
// Always Qt's own dialog, whose confirmation this can reach.
using FileNameCompletion = std::function<QString(const QString& path)>;
bool GetCompletedSavePathFilename(QString& path, const QString& title, const QStringList& extensions,
                                  const FileNameCompletion& complete, QWidget* owner);
bool GetOpenPathFilename(QString& path, const QString& title, const QString& extension, QWidget* owner);
// Several files; an empty extension means all files.
bool GetOpenPathFilenames(const QString& extension, QStringList& paths, const QString& title, QWidget* owner);
