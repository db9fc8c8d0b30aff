#pragma once
// "Vellumcrest - Export to Office": the user picks the other running client
// the selected documents go to. Each live client on the hand-over channel
// is asked for its account title; one that reads "user - office" with two
// words without blanks is listed as "user - office" (account image 2) with
// its process id as the row's data; one that does not answer is left out.
// A listing that fails ends the dialog with Cancel.
//
// OK or a double click with a row chosen stores the peer and ends with OK;
// without a row the balloon "Invalid Account" asks for one. Killed by the
// session's end: kKilledResult.
#include "ui/components/dialogs/dialog.h"
#include "ui/components/images/vellumcrest_image_list.h"
#include "ui/components/popups/registered_popup.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class Prompter;
class QTreeWidget;

namespace vc::shell {

// The user and office of an account title "user - office", both non-empty
// and without blanks; false for anything else.
bool ParseAccountTitle(const std::string& title, QString& user, QString& office);

class CInterOfficeDialog : public Dialog, public RegisteredDialog
{
    Q_OBJECT

public:
    static constexpr int kIdList = 1244;
    static constexpr int kIdHelp = 57670;
    static constexpr int kAccountImage = 2;

    // Each live peer's pid with its answer to the names question; false
    // when the listing itself failed.
    using PeerNames = std::vector<std::pair<std::int64_t, std::string>>;
    using ListPeers = std::function<bool(PeerNames& peers)>;

    CInterOfficeDialog(QWidget* parent, ListPeers list_peers, Prompter* prompter = nullptr);

    // The chosen peer's pid; -1 until OK.
    std::int64_t ChosenPeer() const { return chosen_peer_; }
    QTreeWidget& List() { return *list_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void FitColumn();

    ListPeers list_peers_;
    QTreeWidget* list_;
    VellumcrestImageList images_{1};
    std::int64_t chosen_peer_ = -1;
};

} // namespace vc::shell
