#pragma once
// Holds a command flag for the life of a handler: a second command arriving
// while the first runs (from the message loop of a dialog the first opened)
// finds the flag taken and does nothing.
namespace vc::shell {

class AccessControl
{
public:
    explicit AccessControl(bool& flag) : flag_(flag), acquired_(!flag) { flag_ = true; }
    AccessControl(const AccessControl&) = delete;
    AccessControl& operator=(const AccessControl&) = delete;
    ~AccessControl() { Release(); }

    bool Acquired() const { return acquired_; }
    // Lets the flag go early (a handler handing over to another command).
    void Release()
    {
        if (acquired_)
            flag_ = false;
        acquired_ = false;
    }

private:
    bool& flag_;
    bool acquired_;
};

} // namespace vc::shell
