#pragma once
// What became of a file or an address handed to the desktop. "No
// application" is the desktop's own answer that nothing on it takes this type
// of file or this kind of address - the person then needs an application, not
// a closed file; every other way of not opening is a failure. When nothing was
// opened, the reason is the opener's own words for the trace log.
#include <QString>

enum class LaunchResult {
    Opened,
    NoApplication,
    Failed,
};

struct LaunchOutcome
{
    LaunchResult result = LaunchResult::Failed;
    QString reason;

    static LaunchOutcome Opened() { return {LaunchResult::Opened, {}}; }
    static LaunchOutcome NoApplication(const QString& why) { return {LaunchResult::NoApplication, why}; }
    static LaunchOutcome Failed(const QString& why) { return {LaunchResult::Failed, why}; }

    bool opened() const { return result == LaunchResult::Opened; }
    bool no_application() const { return result == LaunchResult::NoApplication; }
};
