// The documents controller reaches the create wizard through the document
// dialogs: the program's port runs it with its own services.
#include "create_wiz_bench.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/ports/qt_document_dialogs.h"

#include <gtest/gtest.h>

namespace vc::test::create_wiz_port_test {
namespace {

using create_wiz_bench::CreateWizBench;

TEST(CreateWizardPort, TheProgramsDialogsRunTheWizardWithTheirServices)
{
    CreateWizBench bench(kCreateWizNewFolder);
    bench.info.services = nullptr;
    QtDocumentDialogs dialogs(bench.office.engine, bench.office.prompter, bench.office.waits);
    dialogs.SetCreateWizServices(&bench.services);
    bench.office.prompter.Answer(PromptAnswer::Yes);
    bench.office.modal.Expect(QStringLiteral("Vellumcrest - New Document Folder"))
        .Press(QStringLiteral("Cancel"));
    EXPECT_EQ(dialogs.CreateWizard(bench.info), kIdCancel);
    EXPECT_TRUE(bench.office.modal.finished());
    EXPECT_EQ(bench.info.services, &bench.services);
}

} // namespace
} // namespace vc::test::create_wiz_port_test
