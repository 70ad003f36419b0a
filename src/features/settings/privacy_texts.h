#pragma once

#include <QString>

// What the settings screen says about where screenshots go, true for the mode the user is in:
// local only (no backend, or signed out), signed in, signed in with cloud sync, and signed in
// with cloud sync uploading images.
struct PrivacyTexts {
    QString bannerTitle;
    QString bannerText;
    QString note;
    // The banner's icon: a cloud when the images leave the device, a shield otherwise.
    QString bannerIcon;

    static PrivacyTexts describe(bool signedIn, bool cloudSyncEnabled, bool syncImagesToCloud);
};
