#include "app/profile_summary.h"

ProfileSummary ProfileSummary::describe(const std::optional<QString>& userEmail,
                                        const std::optional<Profile>& profile)
{
    if (!userEmail) {
        const QString signIn = QStringLiteral("Sign in");
        return {false, signIn, QStringLiteral("Not signed in"), QString(), signIn};
    }
    const QString name = profile ? profile->displayName : *userEmail;
    const QString avatar = profile ? profile->initials : QStringLiteral("?");
    return {true, name, QString(), avatar, name};
}
