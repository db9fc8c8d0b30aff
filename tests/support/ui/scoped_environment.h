#pragma once
// One environment variable set for a test's scope; the earlier value (or its
// absence) comes back when the scope ends, also when an assertion returns
// early.
#include <QByteArray>
#include <QtGlobal>

namespace vc::test {

class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(const char* name, const QByteArray& value)
        : name_(name), was_set_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name))
    {
        qputenv(name_, value);
    }
    ~ScopedEnvironmentVariable()
    {
        if (was_set_)
            qputenv(name_, previous_);
        else
            qunsetenv(name_);
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    const char* name_;
    bool was_set_;
    QByteArray previous_;
};

} // namespace vc::test
