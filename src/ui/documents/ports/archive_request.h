#pragma once
// What the archive wizard is handed: the files written for the archive, the
// temporary folder that holds them (the caller wipes it afterwards), and who
// asks. The record owns its texts.
#include <QString>
#include <QStringList>

class CDocInterface;
class QWidget;

struct ArchiveRequest
{
    CDocInterface* controller = nullptr;
    // One per document, in the order of the documents.
    QStringList file_paths;
    // Ends with "/".
    QString temporary_folder;
    QString user_name;
    // May be null.
    QWidget* parent = nullptr;
};
