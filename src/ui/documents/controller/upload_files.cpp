// The files running uploads read, kept out of lists of files to wipe.
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/state/doc_state.h"

void CDocInterface::ExcludeActiveUploadFiles(QStringList& paths)
{
    if (state_ == nullptr)
        return;
    std::vector<std::int64_t> ids;
    std::vector<std::string> files;
    state_->GetUploads(ids, files);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        CDocState::UploadInfo info;
        if (!state_->GetUploadInfo(ids[i], info) || !info.active)
            continue;
        // Linux names are case-sensitive: only the same bytes are the same file.
        paths.removeOne(QString::fromStdString(files[i]));
    }
}
