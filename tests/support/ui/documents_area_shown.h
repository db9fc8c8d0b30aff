#pragma once
// The documents tests work in the documents area, but a first login ends in
// the messages area showing the welcome message, and later logins return to
// the area the user left. The person clicks the documents' current filter,
// as a user would before working on documents.
#include "app/main_frame_wiring.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/central/central_interface.h"

namespace vc::test {

inline void ShowDocumentsArea(app::MainFrameWiring& wiring)
{
    wiring.Central().SetFilter(wiring.DocInterface().GetCurrentFilter());
}

} // namespace vc::test
