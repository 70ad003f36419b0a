#pragma once

#include <sys/types.h>
#include <unistd.h>

// Tests of unreadable files and folders run as the superuser too: for the life of the scope the
// process acts as the unprivileged user "nobody", whom file permissions do stop. Everything the
// test creates inside the scope belongs to that user. Does nothing for an ordinary user.
class UnprivilegedScope {
public:
    static constexpr uid_t kNobody = 65534;

    UnprivilegedScope()
        : m_wasRoot(::geteuid() == 0)
    {
        if (m_wasRoot) {
            m_active = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
        }
    }
    ~UnprivilegedScope()
    {
        if (m_wasRoot) {
            [[maybe_unused]] const int user = ::seteuid(0);
            [[maybe_unused]] const int group = ::setegid(0);
        }
    }
    UnprivilegedScope(const UnprivilegedScope&) = delete;
    UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

    // Whether permissions apply now (false only when dropping the superuser's rights failed).
    bool permissionsApply() const { return !m_wasRoot || m_active; }

private:
    bool m_wasRoot;
    bool m_active = false;
};
