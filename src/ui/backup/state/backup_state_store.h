#pragma once
// What the backup state needs of the backup controller that owns it: the
// state written to this computer's persistent state (state kind 3) after
// every change that must survive the session.
class BackupStateStore
{
public:
    virtual ~BackupStateStore() = default;
    virtual void StoreState() = 0;
};
