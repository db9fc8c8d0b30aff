#pragma once
// A pane host for shell tests: records the session calls and log lines and
// keeps the active area and the last filter state handed to it.
#include "support/shell/call_log.h"
#include "ui/shell/ports/pane_host_port.h"

#include <mutex>

namespace vc::test {

// A filter state that is only a name, so that tests can tell states apart.
class NamedFilterState : public vc::shell::FilterStateData
{
public:
    explicit NamedFilterState(std::string name) : name(std::move(name)) {}
    std::string name;
};

class FakePaneHost : public vc::shell::PaneHostPort, public CallLog
{
public:
    bool initialised = true;
    bool label_editing = false;
    vc::shell::AreaType active_type = vc::shell::AreaType::Documents;
    std::string filter_state = "initial";
    // The filter the last restored state was stamped with.
    std::uint32_t restored_filter_id = 0;

    void OnSessionStart() override { Record("OnSessionStart"); }
    void OnSessionEnd() override { Record("OnSessionEnd"); }
    bool ShowStatusWindow(bool show) override
    {
        Record(show ? "ShowStatusWindow 1" : "ShowStatusWindow 0");
        return initialised;
    }
    bool IsLabelEditing() const override { return label_editing; }
    void UpdateFilters() override { Record("UpdateFilters"); }
    void SetActiveType(vc::shell::AreaType type) override { active_type = type; }
    std::unique_ptr<vc::shell::FilterStateData> GetFilterStateData() const override
    {
        return std::make_unique<NamedFilterState>(filter_state);
    }
    void SetFilterStateData(const vc::shell::FilterStateData& state) override
    {
        const auto* named = dynamic_cast<const NamedFilterState*>(&state);
        ASSERT_NE(named, nullptr) << "a filter state the fake did not make";
        filter_state = named->name;
        restored_filter_id = state.filter_id;
    }
    // From any thread.
    void PostLogLine(const QString& text, const QStringList& details) override
    {
        const std::lock_guard<std::mutex> guard(log_mutex_);
        log_lines_.push_back(text);
        for (const QString& detail : details)
            log_lines_.push_back(detail);
    }
    void ClearLogLines()
    {
        const std::lock_guard<std::mutex> guard(log_mutex_);
        log_lines_.clear();
    }
    std::vector<QString> log_lines() const
    {
        const std::lock_guard<std::mutex> guard(log_mutex_);
        return log_lines_;
    }

private:
    mutable std::mutex log_mutex_;
    std::vector<QString> log_lines_;
};

} // namespace vc::test
