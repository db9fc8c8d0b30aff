#pragma once
// The document dialogs the program shows: the real dialog of every entry
// that has landed, the unavailable answer for the others.
#include "ui/documents/ports/unavailable_document_dialogs.h"

class CreateWizServices;
class WaitIndicator;

namespace vc::shell {
class EnginePort;
}

class QtDocumentDialogs : public UnavailableDocumentDialogs
{
public:
    QtDocumentDialogs(vc::shell::EnginePort& engine, Prompter& prompter, WaitIndicator& waits)
        : UnavailableDocumentDialogs(prompter), engine_(engine), waits_(waits)
    {}

    int RunReconstruction(const ReconstructionRequest& request, ReconstructionOutcome& outcome) override;
    int CreateWizard(CreateWizInfo& info) override;

    // The program's services for the create wizard, made after the dialogs;
    // without them the wizard is unavailable.
    void SetCreateWizServices(CreateWizServices* services) { create_wiz_services_ = services; }

private:
    vc::shell::EnginePort& engine_;
    WaitIndicator& waits_;
    CreateWizServices* create_wiz_services_ = nullptr;
};
