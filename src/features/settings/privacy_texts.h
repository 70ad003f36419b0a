#pragma once

#include <QString>

// What the settings screen says about where screenshots go, true for the mode the user is in:
// local only (no backend, or signed out), signed in, signed in with cloud sync, and signed in
// with cloud sync uploading images.
struct PrivacyTexts {
    QString bannerTitle;
    QString bannerText;
    QString note;

    static PrivacyTexts describe(bool signedIn, bool cloudSyncEnabled, bool syncImagesToCloud);
};
