#pragma once
// A service the program reaches through one default (the link opener, the
// launchers, the user's guide), which a test may put another in place of for
// a while: while a ScopedDefault<Service> lives, the default answers the
// service it was given, and when it ends the one before is back. Scopes nest;
// each must end before the one made before it. The service given must
// outlive the scope and whatever reached it meanwhile.
#include <utility>

template <class Service> class ScopedDefault
{
public:
    explicit ScopedDefault(Service& replacement) : previous_(std::exchange(in_place_, &replacement)) {}
    ~ScopedDefault() { in_place_ = previous_; }
    ScopedDefault(const ScopedDefault&) = delete;
    ScopedDefault& operator=(const ScopedDefault&) = delete;

    // The service a scope put in place; own (the program's) when none did.
    static Service& InPlaceOr(Service& own) { return in_place_ != nullptr ? *in_place_ : own; }

private:
    static inline Service* in_place_ = nullptr;
    Service* previous_;
};
