#pragma once
// The documents controller's session on the shell harness: the fake engine
// keeps the local persistent state in memory as the engine does (the state
// object's stored bytes and the work-file stream beside it), the real local
// folders below a temporary data folder, the real local state dialog.
#include "doc_interface_fixture.h"
#include "engine/storage/streams/vellumcrest_data_streams.h"
#include "support/ui/front_end_objects.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/state/doc_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vc::test::doc_session_fixture {

// Local persistent state kind 1 as an engine keeps it.
class MemoryLocalState
{
public:
    std::vector<std::uint8_t> state_bytes;
    std::vector<std::uint8_t> metadata;
    std::vector<std::uint8_t> stream;
    bool has_stream = false;
    int stream_stores = 0;
    // The chunk size of the last stream handed to a store.
    std::uint32_t stream_chunk_size = 0;

    void Install(FakeEngine& engine)
    {
        engine.script.store_local_state = [this](vellumcrest_serialized_object& state,
                                                 ConstructorInputStream* source,
                                                 bool& dropped) { return Store(state, source, dropped); };
        engine.script.load_local_state = [this](std::unique_ptr<vellumcrest_serialized_object>& state,
                                                OutputStream* destination) {
            return Load(state, destination);
        };
    }

    // The stored state read back, or null.
    std::unique_ptr<CDocState> StoredState() const
    {
        return state_bytes.empty() ? nullptr : read_front_end_object<CDocState>(state_bytes);
    }
    void SetStoredState(CDocState& state) { state_bytes = write_front_end_object(state); }

private:
    bool Store(vellumcrest_serialized_object& state, ConstructorInputStream* source, bool& dropped)
    {
        state_bytes = write_front_end_object(state);
        if (source == nullptr) {
            // A plain store replaces the stream; a skipped one leaves it.
            if (!dropped) {
                has_stream = false;
                stream.clear();
            }
            return true;
        }
        stream_chunk_size = source->chunk_size();
        std::vector<std::uint8_t> bytes;
        while (!source->IsEndOfData()) {
            if (!source->ProcessNextChunk()) {
                dropped = true;
                return true;
            }
            if (source->IsChunkValid())
                bytes.insert(bytes.end(), source->GetChunk(), source->GetChunk() + source->GetChunkSize());
        }
        metadata.assign(source->GetMetadata(), source->GetMetadata() + source->GetMetadataSize());
        stream = std::move(bytes);
        has_stream = true;
        ++stream_stores;
        return true;
    }

    bool Load(std::unique_ptr<vellumcrest_serialized_object>& state, OutputStream* destination)
    {
        if (!state_bytes.empty()) {
            state = read_front_end_object<CDocState>(state_bytes);
            if (state == nullptr)
                return false;
        }
        if (!has_stream || destination == nullptr)
            return true;
        destination->SetMetadata(vc::platform::SecureBytes(metadata.data(), metadata.size()));
        if (!destination->AppendData(stream.data(), static_cast<std::uint32_t>(stream.size()), true) ||
            !destination->SetEndOfData()) {
            destination->Abort();
            return false;
        }
        return true;
    }
};

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A document header with its name and folders, as get_object_info hands it out.
inline std::function<std::unique_ptr<vellumcrest_serialized_object>()>
DocumentHeader(const std::string& name, const std::vector<std::string>& folders = {})
{
    return [name, folders] {
        auto document = std::make_unique<VellumcrestDocument>();
        document->SetDocumentName(name);
        if (!folders.empty())
            document->SetPathFolders(folders);
        return std::unique_ptr<vellumcrest_serialized_object>(std::move(document));
    };
}

class DocSessionFixture : public DocInterfaceFixture
{
public:
    explicit DocSessionFixture(CentralAreas areas = {}) : DocInterfaceFixture(areas)
    {
        // The controller's folders and the central interface's (working
        // names) are one and the same, as in the program.
        harness.frame.data_directory = harness.data_folder.path() + "/";
        local_state.Install(harness.engine);
    }
    // The controller goes after this part of the fixture: its state's last
    // store must not reach the memory that goes first.
    ~DocSessionFixture()
    {
        harness.engine.script.store_local_state = nullptr;
        harness.engine.script.load_local_state = nullptr;
    }
    DocSessionFixture(const DocSessionFixture&) = delete;
    DocSessionFixture& operator=(const DocSessionFixture&) = delete;

    QString WorkFolder() { return folders.GetWorkingFolder(true); }
    QString CopyFolder() { return folders.GetCopyFolder(true); }
    // Whether the secure deleter was given the file.
    bool Wiped(const QString& path) const
    {
        const std::vector<QString>& queued = harness.secure_deleter.queued;
        return std::find(queued.begin(), queued.end(), path) != queued.end();
    }
    // A known document, locked by this client when told so.
    void KnowDocument(std::int64_t id, const std::string& name, bool locked_here,
                      const std::vector<std::string>& folders_of_document = {})
    {
        harness.engine.script.known_objects.insert(id);
        harness.engine.script.header_objects[id] = DocumentHeader(name, folders_of_document);
        if (locked_here)
            harness.engine.script.locally_locked_objects.insert(id);
    }

    MemoryLocalState local_state;
    // The session's dialogs register as its pop-ups.
    ScopedPopupRegistry installed_popups{harness.frame.popups};
};

} // namespace vc::test::doc_session_fixture
