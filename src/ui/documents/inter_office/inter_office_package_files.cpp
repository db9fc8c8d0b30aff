/*
 * Loads the package description and turns it into the list of files to move, with the description
 * itself at the head.
 */
#include "ui/documents/inter_office/inter_office_package_files.h"

#include "ui/documents/inter_office/inter_office_file_names.h"
#include "ui/documents/inter_office/vellumcrest_inter_office_documents.h"

#include <QFile>

#include <memory>

bool ListInterOfficePackageFiles(const QString& folder, QStringList& relative_paths)
{
    // Cleared before loading, so a failure leaves no paths from an earlier call.
    relative_paths.clear();
    std::unique_ptr<VellumcrestInterOfficeDocuments> package;
    if (!VellumcrestInterOfficeDocuments::LoadFromFile(QFile::encodeName(folder).toStdString(), package) ||
        package == nullptr)
        return false;
    relative_paths.append(QString::fromLatin1(kInterOfficePackageFileName));
    for (const std::string& path : package->GetVersionRelativePaths())
        relative_paths.append(QFile::decodeName(QByteArray::fromStdString(path)));
    return true;
}
