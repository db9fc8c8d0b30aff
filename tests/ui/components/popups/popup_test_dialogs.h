/*
 * Building either window registers it through its registration member, so a registry must be
 * installed first. An event filter on the window counts its Show events, and OnInitDialog counts
 * the initialisations. Both counts stay readable after DoModal returns, which lets a test tell a
 * pop-up that ended unseen from one that opened.
 */
#pragma once
// Small registered pop-ups for the registry tests: a dialog and a property
// sheet that count their openings and the times they were shown.
#include "ui/components/dialogs/property_page.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/popups/registered_popup.h"

#include <QEvent>

namespace vc::test {

class ShowCounter : public QObject
{
public:
    int shown = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        // The event is only counted; true would keep it from the window.
        return false;
    }
};

class TestDialog : public Dialog
{
public:
    explicit TestDialog(const QString& title, QWidget* parent = nullptr, bool bring_to_front = false)
        : Dialog(parent), registration(this, bring_to_front)
    {
        setWindowTitle(title);
        resize(200, 100);
        installEventFilter(&shows);
    }
    RegisteredDialog registration;
    ShowCounter shows;
    int initialised = 0;

protected:
    void OnInitDialog() override { ++initialised; }
};

class TestSheet : public PropertySheet
{
public:
    explicit TestSheet(const QString& title, QWidget* parent = nullptr)
        : PropertySheet(title, parent), registration(this)
    {
        auto* page = new PropertyPage("Page");
        page->resize(200, 120);
        AddPage(page);
        installEventFilter(&shows);
    }
    RegisteredPropertySheet registration;
    ShowCounter shows;
    int initialised = 0;

protected:
    void OnInitDialog() override
    {
        ++initialised;
        // The sheet's own initialisation must still run, so the base is called after counting.
        PropertySheet::OnInitDialog();
    }
};

} // namespace vc::test
