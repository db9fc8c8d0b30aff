// A colleague's long status is listed in the status box (the documents seen
// so far gave it): the page shows it by the rule for outside text like a
// status not listed, and OK writes it back as stored.
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "support/ui/fake_document_properties_services.h"
#include "support/ui/modal_script.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/properties/doc_basic_info_dlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace vc::test::doc_basic_info_listed_status_test {
namespace {

template <typename Control> Control* Find(QWidget* modal, int id)
{
    return static_cast<Control*>(FindControl(modal, id));
}

TEST(DocBasicInfoListedStatus, ALongStatusFromTheListIsShownCutAndWrittenBackWhole)
{
    // Longer than a one-line field holds.
    const std::string status(40'000, 's');
    PopupRegistry registry;
    ScopedPopupRegistry installed{registry};
    FakeDocumentPropertiesServices services;
    vellumcrest_object_info info;
    CFolderTree folders;
    DocPropertiesContext context;
    ModalScript script;
    auto header = std::make_unique<VellumcrestDocument>();
    VellumcrestDocument& document = *header;
    header->SetDocumentName("report.doc");
    header->SetPathFolders({"Projects"});
    header->SetStatus(status);
    header->SetDescription("The plan");
    info.header_object = std::move(header);
    info.presence_flags = vellumcrest_object_info::kCreation | vellumcrest_object_info::kLastModification |
                          vellumcrest_object_info::kHeaderObject |
                          vellumcrest_object_info::kCurrentUserPermissions;
    info.object_id = 42;
    info.creator_name = "carol";
    info.create_time = 1700000000;
    info.modify_time = 1700086400;
    folders.AddPath({QStringLiteral("Projects")});
    // The controller lists every status met on a document, this one's too.
    services.status_texts = {QStringLiteral("Draft"), QString::fromStdString(status)};
    context.controller = &services;
    context.object_info = &info;
    context.access_level = kDocAccessManager;
    context.folder_tree = &folders;

    script.Expect(QString::fromLatin1(kBasicInfoTitle)).Run([](QWidget* modal) {
        auto* box = Find<QComboBox>(modal, kIdBasicInfoStatus);
        EXPECT_LE(box->currentText().size(), kMaximumShownOutsideTextLength) << "status shown in the box";
        // The person changes only the description.
        Find<QPlainTextEdit>(modal, kIdBasicInfoDescription)->setPlainText(QStringLiteral("The new plan"));
        Find<QPushButton>(modal, kIdOk)->click();
    });
    CDocBasicInfoDlg page(context);
    EXPECT_EQ(page.DoModal(), kIdOk);
    EXPECT_EQ(document.GetDescription(), "The new plan");
    EXPECT_EQ(document.GetStatus().size(), status.size());
    EXPECT_TRUE(document.GetStatus() == status) << "the status written back is not the one stored";
}

} // namespace
} // namespace vc::test::doc_basic_info_listed_status_test
