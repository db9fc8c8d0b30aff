/*
 * Stores the array of exported users to a file and loads it again, leaving the file handling to
 * the shared export file functions.
 */
#include "ui/users/export/export_users.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "ui/users/export/export_file_io.h"

void VellumcrestExportUsers::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(Users);
}

bool VellumcrestExportUsers::StoreToFile(const std::string& path)
{
    return StoreExportFile(*this, path, "VellumcrestExportUsers::StoreToFile");
}

bool VellumcrestExportUsers::LoadFromFile(const std::string& path,
                                          std::unique_ptr<VellumcrestExportUsers>& out)
{
    // Cleared first, so that a failed load leaves null and not an earlier container.
    out.reset();
    std::unique_ptr<vellumcrest_serialized_object> loaded;
    if (!LoadExportFile(path, kClassTag, "VellumcrestExportUsers::LoadFromFile", loaded))
        return false;
    // The downcast relies on the class tag passed to LoadExportFile.
    out.reset(static_cast<VellumcrestExportUsers*>(loaded.release()));
    return true;
}
