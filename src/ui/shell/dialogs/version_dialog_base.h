#pragma once
// The one layout of the two version dialogs: the dialog's own text, the
// server's version information as the engine received it when the connection
// opened (protocol 1252, minimum 1253 and latest 1254 client version, the
// latest client's comment 1259) and this client's (protocol 1263, version
// 0xE149, minimum version 1258), the buttons "Update Now" (1), the dialog's
// Cancel button (2) and "Help" (57670).
//
// "Update Now" opens the server's update location (update_location.h): once
// opened the dialog ends with IDOK; a refused or failed location sounds the
// warning beep and shows the link error box, and the dialog stays; a No to
// the question leaves the dialog as it is.
#include "ui/components/dialogs/dialog.h"

#include <cstdint>
#include <string>

class Beeper;
class LinkOpener;
class Prompter;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace vc::shell {
class EnginePort;
}

inline constexpr int kIdServerProtocol = 1252;
inline constexpr int kIdServerMinimumVersion = 1253;
inline constexpr int kIdServerLatestVersion = 1254;
inline constexpr int kIdLatestClientComment = 1259;
inline constexpr int kIdClientProtocol = 1263;
inline constexpr int kIdClientVersion = 0xE149;
inline constexpr int kIdClientMinimumVersion = 1258;
inline constexpr int kIdIgnoreUpdate = 1261;
inline constexpr int kIdDialogHelp = 57670;

// What the engine received from the server; -1 and empty while it answers
// nothing.
struct ServerVersionInfo
{
    std::int32_t protocol_version = -1;
    std::int32_t minimum_client_version = -1;
    std::int32_t latest_client_version = -1;
    std::string latest_client_comment;
    std::string client_update_link;
};

class VersionDialogBase : public Dialog
{
    Q_OBJECT

public:
    // The prompter, beeper and link opener "Update Now" uses (all outlive
    // the dialog); without them the program's own.
    void SetServices(Prompter& prompter, Beeper& beeper, LinkOpener& opener);

    const ServerVersionInfo& server() const { return server_; }

protected:
    VersionDialogBase(vc::shell::EnginePort& engine, QWidget* parent, const QString& title,
                      const QString& text, const QString& cancel_text);

    void ReadServerInfo();
    void FillControls();
    // Places a button of the dialog's own before the Cancel button.
    void AddButton(QPushButton* button);

    void OnOK() override;

private:
    QLabel* AddValue(int id);

    vc::shell::EnginePort& engine_;
    ServerVersionInfo server_;
    Prompter* prompter_;
    Beeper* beeper_;
    LinkOpener* opener_;
    QHBoxLayout* buttons_;
    QPushButton* cancel_;
};
