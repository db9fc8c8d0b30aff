#pragma once
// What the main window offers the central interface until the list panes,
// the filter tree and a mail transport are composed into it: area views that
// keep no filter, a pane host that shows no panes (log lines go to a hook),
// and a mail sender that is never available, so that nothing a session asks
// of them can fail or end the process.
#include "ui/shell/central/area_views.h"
#include "ui/shell/ports/mail_sender.h"
#include "ui/shell/ports/pane_host_port.h"

#include <functional>

namespace vc::app {

class PanelessAreaViews final : public shell::AreaViews
{
public:
    std::uint32_t CurrentFilter(shell::AreaType) const override { return 0; }
    void Activate(shell::AreaType, std::uint32_t) override {}
    void EnableAll(bool) override {}
};

class PanelessHost final : public shell::PaneHostPort
{
public:
    // log_line: where the log pane's lines go (from any thread); may be empty.
    explicit PanelessHost(std::function<void(const QString&, const QStringList&)> log_line = {})
        : log_line_(std::move(log_line))
    {}

    void OnSessionStart() override {}
    void OnSessionEnd() override {}
    bool ShowStatusWindow(bool) override { return false; }
    bool IsLabelEditing() const override { return false; }
    void UpdateFilters() override {}
    void SetActiveType(shell::AreaType type) override { active_type_ = type; }
    std::unique_ptr<shell::FilterStateData> GetFilterStateData() const override;
    void SetFilterStateData(const shell::FilterStateData&) override {}
    void PostLogLine(const QString& text, const QStringList& details) override;

    shell::AreaType ActiveType() const { return active_type_; }

private:
    std::function<void(const QString&, const QStringList&)> log_line_;
    shell::AreaType active_type_ = shell::AreaType::Users;
};

class UnavailableMailSender final : public shell::MailSender
{
public:
    bool IsAvailable() const override { return false; }
    bool ProtectsContent() const override { return false; }
    vc::Status Send(const shell::MailMessage& message) override;
};

} // namespace vc::app
