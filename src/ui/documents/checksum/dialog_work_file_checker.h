#pragma once
// The document state's change check as the program runs it: each call opens
// the checksum dialog over the state's open work files and hands back its
// flags (the dialog waits for its worker on every way out, so the state may
// close the descriptors when this returns).
#include "ui/documents/state/work_file_checker.h"

class DelayTimer;
class QWidget;
class WaitIndicator;

namespace vc::shell {
class EnginePort;
}

class DialogWorkFileChecker : public vc::documents::WorkFileChecker
{
public:
    // The delay, when given, stands for the first second before the dialog
    // shows (tests); parent is the dialogs' owner window.
    DialogWorkFileChecker(vc::shell::EnginePort& engine, WaitIndicator& waits, QWidget* parent,
                          DelayTimer* delay = nullptr)
        : engine_(engine), waits_(waits), parent_(parent), delay_(delay)
    {}

    int CheckWorkFiles(const std::vector<vc::documents::WorkFileToCheck>& files, bool test_delta,
                       vc::documents::WorkFileCheckOutcome& outcome) override;

private:
    vc::shell::EnginePort& engine_;
    WaitIndicator& waits_;
    QWidget* parent_;
    DelayTimer* delay_;
};
