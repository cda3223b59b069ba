#pragma once

namespace fusato {

// Covers the making of the application object. Qt reports a platform that
// cannot start (no display to connect to, say) with a fatal message, which
// aborts the program as a crash would, core dump included. While the guard
// is on, such a message goes to standard error with a line saying that the
// program could not start, and the program ends there with exit status 1.
class StartupGuard
{
public:
    explicit StartupGuard(const char *program);
    ~StartupGuard() { end(); }
    StartupGuard(const StartupGuard &) = delete;
    StartupGuard &operator=(const StartupGuard &) = delete;

    // From here on a fatal message aborts again: after start-up it means a fault.
    void end();

private:
    bool m_on = true;
};

} // namespace fusato
