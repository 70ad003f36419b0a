#pragma once

#include <QString>

#include <optional>

// What the rail's profile section shows: signed in or not, the name line, the second line, the
// avatar text and the collapsed rail's tooltip.
struct ProfileSummary {
    struct Profile {
        QString displayName;
        QString initials;
    };

    bool signedIn = false;
    // No cloud backend: nobody can sign in, and the section leads to the library's own profile.
    bool localOnly = false;
    QString nameLine;
    QString secondLine;
    QString avatarText;
    QString tooltip;

    // `userEmail` is set (possibly empty) while a user is signed in; `profile` once it has loaded.
    // `localOnly`: no backend is configured, so there is nobody to sign in.
    static ProfileSummary describe(const std::optional<QString>& userEmail,
                                   const std::optional<Profile>& profile, bool localOnly = false);
};
