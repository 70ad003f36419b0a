#include "app/profile_summary.h"

ProfileSummary ProfileSummary::describe(const std::optional<QString>& userEmail,
                                        const std::optional<Profile>& profile, bool localOnly)
{
    if (!userEmail) {
        // Without a backend, "Sign in" would lead only to the explanation that it cannot be done.
        if (localOnly) {
            const QString name = QStringLiteral("Local library");
            return {false, true, name, QStringLiteral("Cloud sync off"), QString(), name};
        }
        const QString signIn = QStringLiteral("Sign in");
        return {false, false, signIn, QStringLiteral("Not signed in"), QString(), signIn};
    }
    const QString name = profile ? profile->displayName : *userEmail;
    const QString avatar = profile ? profile->initials : QStringLiteral("?");
    return {true, false, name, QString(), avatar, name};
}
