#pragma once
// The documents area the program runs with while the documents controller
// is being built up: the operations the controller already has answer
// through it (the session's start, restoration, end and reset, the question
// before a disconnect, the open-file checks the secure deletion asks, the
// files of active uploads), everything else as the null area does. Until a
// controller is attached it is the null area.
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/ports/null_areas.h"

class DocInterfaceArea final : public vc::shell::NullDocumentsArea
{
public:
    void Attach(CDocInterface* controller) { controller_ = controller; }

    // --- session life ---
    bool Start(const vc::shell::DocumentsLoginSummary& login) override
    {
        return controller_ == nullptr || controller_->Start(login);
    }
    void ReloadDocuments() override
    {
        if (controller_ != nullptr)
            controller_->ReloadDocuments();
    }
    void SessionStateInit(bool connection_lost) override
    {
        if (controller_ != nullptr)
            controller_->SessionStateInit(connection_lost);
    }
    void ResetSession() override
    {
        if (controller_ != nullptr)
            controller_->ResetSession();
    }
    bool CanDisconnect() override { return controller_ == nullptr || controller_->CanDisconnect(); }

    void ExcludeActiveUploadFiles(QStringList& paths) override
    {
        if (controller_ != nullptr)
            controller_->ExcludeActiveUploadFiles(paths);
    }
    // Free for secure deletion: nobody else may hold the file.
    bool CanOpenFile(const QString& path) override
    {
        return controller_ != nullptr &&
               controller_->CanOpenFile(CDocInterface::kOpenExclusive, path, nullptr, nullptr);
    }
    bool CanOpenFileWithReason(const QString& path, const QString& reason) override
    {
        return controller_ != nullptr &&
               controller_->CanOpenFile(CDocInterface::kOpenExclusive, path, &reason, nullptr);
    }

private:
    CDocInterface* controller_ = nullptr;
};
