#pragma once
// The main window's list of open pop-ups: every dialog and property sheet is
// listed, in registration order, from its construction to its destruction, so
// that the main window can close them all when the session falls back to
// logged out. The list does not own the records; they live in their pop-ups.
//
// Pop-ups find the list through the one installed registry (the main window
// installs its own while it exists). Constructing a pop-up while none is
// installed is a broken invariant.
#include <cstddef>
#include <vector>

class RegisteredPopup;

class PopupRegistry
{
public:
    PopupRegistry() = default;
    PopupRegistry(const PopupRegistry&) = delete;
    PopupRegistry& operator=(const PopupRegistry&) = delete;

    void RegisterPopup(RegisteredPopup* popup);
    // Removes the first entry equal to the record, the later ones moving up;
    // a record that is not listed changes nothing. Answers the new count.
    std::size_t UnregisterPopup(const RegisteredPopup* popup);
    // Kills every listed pop-up, the last registered first, then empties the
    // list. Records stay valid until their pop-ups are destroyed.
    void KillAllPopups();

    std::size_t size() const { return popups_.size(); }
    const std::vector<RegisteredPopup*>& popups() const { return popups_; }

    // The registry pop-ups register with, or null.
    static PopupRegistry* Installed();

private:
    std::vector<RegisteredPopup*> popups_;
};

// Installs a registry for its lifetime. When it ends, the newest registry
// whose installation is still running is the installed one again, whatever
// order the installations end in.
class ScopedPopupRegistry
{
public:
    explicit ScopedPopupRegistry(PopupRegistry& registry);
    ~ScopedPopupRegistry();
    ScopedPopupRegistry(const ScopedPopupRegistry&) = delete;
    ScopedPopupRegistry& operator=(const ScopedPopupRegistry&) = delete;

private:
    PopupRegistry* registry_;
};
