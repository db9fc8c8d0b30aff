#pragma once
// The snapshot the notes and tasks pages run over: the model tests' document
// with two notes and two tasks (header and metadata), a share list of bob,
// carol and dave, a signed-in user and a clock the test sets, and an engine
// with a ready session for full names.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "support/shell/fake_engine.h"
#include "support/ui/fake_document_properties_services.h"
#include "support/ui/modal_script.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/dialog.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/documents/model/document_fixtures.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/properties/doc_properties_context.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vc::test {

struct ItemPagesBench
{
    explicit ItemPagesBench(const std::string& user = "alice", int access = kDocAccessAuthor)
    {
        DocumentWithNotesAndTasks document;
        auto header = std::make_unique<VellumcrestDocument>(document.header);
        auto metadata = std::make_unique<VellumcrestDocumentMetadata>(document.metadata);
        metadata->SetHeader(header.get());
        info.header_object = std::move(header);
        info.metadata_object = std::move(metadata);
        info.presence_flags = vellumcrest_object_info::kHeaderObject |
                              vellumcrest_object_info::kMetadataObject | vellumcrest_object_info::kShareList |
                              vellumcrest_object_info::kCurrentUserPermissions;
        info.object_id = 77;
        for (const char* name : {"bob", "carol", "dave"})
            info.share_list.set_share(name, 499);
        services.user_name = QString::fromStdString(user);
        services.engine = &engine;
        engine.script.full_names = {{"bob", "Bob Smith"}, {"carol", "Carol Jones"}};
        engine.open(0, "", 0, "", "", "127.0.0.1", 0, 30, "", false, user, "office",
                    ObfuscatedString("pass"));
        engine.start_online();
        context.controller = &services;
        context.object_info = &info;
        context.access_level = access;
    }

    VellumcrestDocumentMetadata& Metadata() const
    {
        return *static_cast<VellumcrestDocumentMetadata*>(info.metadata_object.get());
    }

    // Empties the notes and tasks.
    void ClearItems()
    {
        auto metadata = std::make_unique<VellumcrestDocumentMetadata>();
        metadata->SetHeader(static_cast<VellumcrestDocument*>(info.header_object.get()));
        info.metadata_object = std::move(metadata);
    }

    // Modal windows the page opens, answered after the page's own step.
    void Later(std::function<void(ModalScript&)> steps) { later.push_back(std::move(steps)); }
    void AddLaterSteps()
    {
        for (const auto& steps : later)
            steps(script);
        later.clear();
    }

    std::vector<std::function<void(ModalScript&)>> later;
    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    FakeEngine engine;
    FakeDocumentPropertiesServices services;
    vellumcrest_object_info info;
    DocPropertiesContext context;
    ModalScript script;
};

template <typename Control> Control* FindIn(QWidget* window, int id)
{
    return static_cast<Control*>(FindControl(window, id));
}

// Ends a modal window the script is answering, without its own questions.
inline void EndModal(QWidget* modal, int result)
{
    static_cast<Dialog*>(modal)->EndDialog(result);
}

} // namespace vc::test
