#pragma once
// Hands every event of the program to the idle lockout's bookkeeping before
// anyone else sees it, and never takes one: installed on the application
// for its own life.
#include <QObject>

namespace vc::shell {

class CMainFrameLockout;

class LockoutActivityFilter : public QObject
{
    Q_OBJECT

public:
    explicit LockoutActivityFilter(CMainFrameLockout& lockout);
    ~LockoutActivityFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CMainFrameLockout& lockout_;
};

} // namespace vc::shell
