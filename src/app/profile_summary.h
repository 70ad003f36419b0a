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
    QString nameLine;
    QString secondLine;
    QString avatarText;
    QString tooltip;

    // `userEmail` is set (possibly empty) while a user is signed in; `profile` once it has loaded.
    static ProfileSummary describe(const std::optional<QString>& userEmail,
                                   const std::optional<Profile>& profile);
};
