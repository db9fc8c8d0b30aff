#pragma once
// File types as the desktop knows them: display names from the shared MIME
// database, new-file templates from the user's templates folder, and the
// user's special folders. Meant for the user-interface thread.
#include <QHash>
#include <QString>

#include <functional>

// Display names of file types by extension, with a cache of the names found;
// an extension the lookup does not know is asked again next time.
class FileTypeNames
{
public:
    // Answers the display name of a dotted extension (".pdf"), or false.
    using Lookup = std::function<bool(const QString& dotted_extension, QString& name)>;

    explicit FileTypeNames(Lookup lookup);
    // The extension with or without its leading dot; an empty one gives false.
    bool Get(const QString& extension, QString& name);

private:
    Lookup lookup_;
    QHash<QString, QString> found_;
};

// The MIME database's comment of the type that files with the dotted
// extension have ("PDF document" for ".pdf"); false when no type claims it.
bool LookUpMimeTypeName(const QString& dotted_extension, QString& name);

// The type of a file as a person can look it up: the MIME database's comment
// and name, by the file's name and content ("PDF document
// (application/pdf)"); for a type the database does not know, the file's
// extension in quotes (".xyz").
QString FileTypeDescription(const QString& path);

// The process-wide names over the MIME database.
bool GetFileTypeName(const QString& extension, QString& name);

// A new-file template of the type: a file with that extension in the
// templates folder. True (and found, with the template's path) when there is
// one; false leaves template_file unchanged.
bool GetShellNewTemplate(const QString& extension, bool& found, QString& template_file);

// For the "new document" list: true when the extension has a template and a
// display name; both are set then.
bool GetShellNewInfo(const QString& extension, QString& display_name, QString& template_file);

// The shell's ids of the special folders the program asks for.
constexpr int kSpecialFolderDocuments = 0x05;
constexpr int kSpecialFolderTemplates = 0x15;
constexpr int kSpecialFolderDesktop = 0x10;
constexpr int kSpecialFolderApplicationData = 0x1A;

// The folder's path; false (path empty) for other ids or when the desktop has
// no such folder.
bool GetSpecialFolderPath(int folder_id, QString& path);
