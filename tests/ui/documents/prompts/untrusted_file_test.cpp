// The unsafe-file-type prompt: the type line with the desktop's type name or
// the extension's own, and Make Trusted only when the options can be stored.
#include "prompt_fixture.h"
#include "ui/components/shell/file_types.h"
#include "ui/documents/prompts/prompt_results.h"
#include "ui/documents/prompts/untrusted_file_dialog.h"

namespace vc::test {
namespace {

using UntrustedFileTest = PromptTest;

// The extension is passed without its dot and shown in capitals. With no type name known for zzq,
// the name is made from the extension itself.
TEST_F(UntrustedFileTest, TypeLineNamesTheTypeOrTheExtension)
{
    EXPECT_EQ(UntrustedFileDialog::TypeLine("zzq").toStdString(), "ZZQ (ZZQ File)");
    QString pdf_name;
    // What a desktop calls a PDF varies, so the expected name is looked up, and this half is
    // skipped where there is none. The lookup wants the leading dot that TypeLine does without.
    if (LookUpMimeTypeName(".pdf", pdf_name)) {
        EXPECT_EQ(UntrustedFileDialog::TypeLine("pdf"), "PDF (" + pdf_name + ")");
    }
}

// The flag decides the button alone: the type line and the advice text are the same in both
// rounds, even when Make Trusted is disabled.
TEST_F(UntrustedFileTest, MakeTrustedOnlyWithLeaveToStoreTheOptions)
{
    for (const bool can_make_trusted : {false, true}) {
        UntrustedFileDialog prompt(nullptr, "zzq", can_make_trusted);
        modal.Expect("Vellumcrest - Unsafe File Type")
            .Run([can_make_trusted](QWidget* window) {
                EXPECT_EQ(PromptText(window, 1), "ZZQ (ZZQ File)");
                EXPECT_EQ(PromptText(window, 3),
                          "If you are sure that this file type is safe, you may add it to your safe "
                          "extensions list "
                          "by clicking \"Make Trusted\" below, or through the extensions list in the Options "
                          "dialog. This will make it easier for you to open it in the future.");
                EXPECT_EQ(ButtonWithText(window, "&Make Trusted")->isEnabled(), can_make_trusted);
            })
            .Press("Cancel");
        EXPECT_EQ(prompt.DoModal(), kPromptCancel);
    }
}

} // namespace
} // namespace vc::test
