#pragma once
// What the user interface's components ask of the session: whether the user
// is logged in, whether the session is online and whether the program is
// shutting down; the current user's options; and the office policy in force.
// The application's central interface (vc::shell::CentralInterface) answers
// from the live session; in tests StandInCentralInterface holds the answers
// as values.
#include "ui/components/session_ports/office_options.h"
#include "ui/components/session_ports/user_options.h"

class CCentralInterface
{
public:
    virtual ~CCentralInterface() = default;

    virtual bool IsLoggedIn() const = 0;
    virtual bool IsOnline() const = 0;
    virtual bool IsShuttingDown() const = 0;

    // The current user's options; changes made here are the options area's
    // to store.
    virtual COptions& GetUserOptions() = 0;

    // The policy the office sent, or null while none is loaded.
    virtual const COfficeOptions* GetLoadedOfficeOptions() const = 0;

    // The loaded policy, or the built-in default policy when none is loaded.
    const COfficeOptions& GetOfficeOptions() const;

    // Whether a changed option could reach the server now: logged in, online
    // and not shutting down.
    bool CanChangeOptions() const { return IsLoggedIn() && IsOnline() && !IsShuttingDown(); }

    // The program's built-in policy.
    static const COfficeOptions& DefaultOfficeOptions();
};

class StandInCentralInterface : public CCentralInterface
{
public:
    bool IsLoggedIn() const override { return logged_in_; }
    bool IsOnline() const override { return online_; }
    bool IsShuttingDown() const override { return shutting_down_; }
    COptions& GetUserOptions() override { return options_; }
    const COfficeOptions* GetLoadedOfficeOptions() const override { return has_policy_ ? &policy_ : nullptr; }

    void SetSessionState(bool logged_in, bool online, bool shutting_down)
    {
        logged_in_ = logged_in;
        online_ = online;
        shutting_down_ = shutting_down;
    }
    // Loads a copy of the policy (as if the office had sent it).
    void LoadOfficeOptions(const COfficeOptions& policy)
    {
        policy_ = policy;
        has_policy_ = true;
    }
    void UnloadOfficeOptions() { has_policy_ = false; }

private:
    bool logged_in_ = false;
    bool online_ = false;
    bool shutting_down_ = false;
    COptions options_;
    COfficeOptions policy_;
    bool has_policy_ = false;
};
