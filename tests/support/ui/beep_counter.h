#pragma once
// Counts the beeps instead of sounding them.
#include "ui/components/ports/beeper.h"

namespace vc::test {

class BeepCounter : public Beeper
{
public:
    void Beep() override { ++count_; }
    int count() const { return count_; }

private:
    int count_ = 0;
};

} // namespace vc::test
