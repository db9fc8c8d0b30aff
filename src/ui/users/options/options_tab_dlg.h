#pragma once
// The user's options dialog over a copy of the options and of the office
// security policy, both owned by the caller. The pages write the copy only
// when the sheet ends with OK: stored items through the options' setters,
// which mark the copy changed where a value really changes, and the local
// part through its own setters. It sends and saves nothing itself.
//
// OK stays disabled and the title plain until the first change a page
// reports (" *" appended once). Cancel and the close box ask "Are you sure
// you want to discard your changes?" only after a change; No keeps the sheet
// open.
//
// Results: kIdOk, kIdCancel, or -2 when the end of the session killed the
// sheet (before or while it was open).
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/popups/registered_popup.h"

#include <functional>

class COfficeOptions;
class COptions;
class Prompter;

namespace vc::shell {
class SoundPlayer;
}

namespace vc::users {

class COptionsPageChat;
class COptionsPageDocuments;
class COptionsPageLocal;
class COptionsPageMessages;
class COptionsPageOther;
class COptionsPageSecurity;
class COptionsPageTrustList;

// What the pages use beyond the options: the message boxes, the player the
// Local page's Test buttons play through and whether the program can play
// sounds at all.
struct OptionsServices
{
    Prompter& prompter;
    vc::shell::SoundPlayer& sounds;
    std::function<bool()> has_audio;
};

class COptionsTabDlg : public PropertySheet, public RegisteredPropertySheet
{
    Q_OBJECT

public:
    // Options, policy and services outlive the sheet.
    COptionsTabDlg(COptions& options, const COfficeOptions& policy, const OptionsServices& services,
                   QWidget* parent);
    ~COptionsTabDlg() override;

    // A page reported its first change.
    void MarkChanged();
    bool IsChanged() const { return changed_; }

    const COfficeOptions& Policy() const { return policy_; }
    const OptionsServices& Services() const { return services_; }

    COptionsPageLocal& LocalPage() const { return *local_; }
    COptionsPageDocuments& DocumentsPage() const { return *documents_; }
    COptionsPageSecurity& SecurityPage() const { return *security_; }
    COptionsPageOther& OtherPage() const { return *other_; }
    COptionsPageTrustList& ExtensionsPage() const { return *extensions_; }
    COptionsPageMessages& MessagesPage() const { return *messages_; }
    COptionsPageChat& ChatPage() const { return *chat_; }

protected:
    void OnInitDialog() override;
    void OnCancel() override;
    void OnHelp() override;

private:
    bool changed_ = false;
    const COfficeOptions& policy_;
    OptionsServices services_;
    COptionsPageLocal* local_;
    COptionsPageDocuments* documents_;
    COptionsPageSecurity* security_;
    COptionsPageOther* other_;
    COptionsPageTrustList* extensions_;
    COptionsPageMessages* messages_;
    COptionsPageChat* chat_;
    QWidget* ok_button_ = nullptr;
};

} // namespace vc::users
