#pragma once
// Imports on the shell harness: the creation fixture with the import warning
// turned off, files outside the work folder to import, batches started
// straight in the session state, and the create requests a batch queued.
#include "create_fixture.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/options/user_options.h"

#include <QDir>
#include <QFileInfo>

#include <set>

namespace vc::test::import_fixture {

class ImportFixture : public create_fixture::CreateFixture
{
public:
    ImportFixture()
    {
        // Documents exist by the names of their unique ids (lower case).
        harness.engine.script.matching_object = [this](const std::vector<std::string>& parts,
                                                       std::int64_t& id) {
            ++matching_calls;
            const auto found = existing.find(parts);
            id = found == existing.end() ? 0 : found->second;
            return !fail_matching;
        };
    }
    bool BeginImport()
    {
        if (!Begin())
            return false;
        central->GetUserOptions().SetShowWarning(WarningShowFlag::Import, false);
        return true;
    }
    // A folder outside the work folder, made.
    QString Outside(const QString& relative = {})
    {
        const QString folder = harness.data_folder.path() + "/outside/";
        QDir().mkpath(folder);
        return folder + relative;
    }
    QString MakeFile(const QString& relative, const QByteArray& content = "content")
    {
        const QString path = Outside(relative);
        doc_session_fixture::WriteBytes(path, content);
        return path;
    }
    // A batch of chosen files into "Projects", started in the state.
    std::int64_t StartBatch(const QStringList& files, bool secure_delete = false)
    {
        std::vector<std::string> paths;
        for (const QString& file : files)
            paths.push_back(file.toStdString());
        auto settings = std::make_unique<DocumentCreateSettings>();
        settings->folders = {"Projects"};
        settings->secure_delete_source_files = secure_delete;
        return doc.GetStateObject().AddFileIterator(
            std::make_unique<VellumcrestFileIterator>(paths, std::vector<std::string>{"Projects"}),
            std::move(settings));
    }
    // A document of that name in "Projects" exists.
    // Its header holds the name and the folder as the batch names them.
    void Exists(const std::string& lower_name, std::int64_t id, const std::string& folder = "projects")
    {
        existing[{lower_name, folder}] = id;
        harness.engine.script.known_objects.insert(id);
        const std::string held_folder = folder == "projects" ? "Projects" : folder;
        harness.engine.script.header_objects[id] = [lower_name, held_folder] {
            auto header = std::make_unique<VellumcrestDocument>();
            header->SetDocumentName(lower_name);
            header->SetPathFolders({held_folder});
            return header;
        };
    }
    bool HasBatch(std::int64_t batch)
    {
        std::vector<std::int64_t> ids;
        doc.GetStateObject().GetFileIteratorIDs(ids);
        return std::find(ids.begin(), ids.end(), batch) != ids.end();
    }
    // The stored index of the batch, or -2 when the stored state lacks it.
    std::int32_t StoredIndex(std::int64_t batch)
    {
        // Stores asked within one turn of the event loop are written when it resumes.
        QCoreApplication::processEvents();
        std::unique_ptr<CDocState> stored = local_state.StoredState();
        if (stored == nullptr)
            return -2;
        std::vector<std::int64_t> ids;
        stored->GetFileIteratorIDs(ids);
        if (std::find(ids.begin(), ids.end(), batch) == ids.end())
            return -2;
        VellumcrestFileIterator* iterator = nullptr;
        DocumentCreateSettings* settings = nullptr;
        stored->GetFileIteratorInfo(batch, iterator, settings);
        return iterator->GetIndex();
    }
    // The start texts of the queued create requests.
    std::vector<QString> CreateTexts()
    {
        std::vector<QString> texts;
        for (std::size_t i = 0; i < Queue().Count(); ++i)
            if (Queue().At(i).type == 9)
                texts.push_back(Queue().At(i).start_text);
        return texts;
    }
    const VellumcrestDocument* CreatedHeader(std::size_t index)
    {
        if (index >= Queue().Count() || Queue().At(index).create_parameters.empty())
            return nullptr;
        return dynamic_cast<const VellumcrestDocument*>(Queue().At(index).create_parameters[0].header.get());
    }
    // The wizard of an import: "Projects" chosen (unless folders were
    // proposed and keep_proposed is set), the recursive flag as given.
    void ImportWizard(bool recursive = false, bool keep_proposed = false)
    {
        complete = [recursive, keep_proposed](CreateWizInfo& info) {
            if (!keep_proposed)
                info.settings->folders = {"Projects"};
            info.recursive = recursive;
        };
    }

    std::map<std::vector<std::string>, std::int64_t> existing;
    bool fail_matching = false;
    int matching_calls = 0;
};

} // namespace vc::test::import_fixture
