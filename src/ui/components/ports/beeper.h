#pragma once
// The warning sound of a refused key or action.
class Beeper
{
public:
    virtual ~Beeper() = default;
    virtual void Beep() = 0;
};

// The desktop's bell (QApplication::beep).
class SystemBeeper : public Beeper
{
public:
    void Beep() override;
};
