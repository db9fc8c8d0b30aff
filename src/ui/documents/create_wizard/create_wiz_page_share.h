#pragma once
// The second page of the create wizard: with whom the new documents are
// shared, edited with the share-list editor. Finish takes the editor's list
// into the creation settings; when one of its users is untrusted it first
// asks for their keys to be signed, and refuses Finish unless that went
// through.
#include "ui/documents/create_wizard/create_wiz_page.h"

class ShareListEditor;

inline constexpr int kIdSharePagePrompt = 1195;
inline constexpr int kIdSharePageEditor = 1196;

class CCreateWizPageShare : public CreateWizPage
{
    Q_OBJECT

public:
    explicit CCreateWizPageShare(CreateWizInfo& info, QWidget* parent = nullptr);
    ~CCreateWizPageShare() override;

    bool OnSetActive() override;
    bool OnWizardFinish() override;

    ShareListEditor& Editor() const { return *editor_; }

protected:
    void OnInitDialog() override;

private:
    ShareListEditor* editor_;
};
