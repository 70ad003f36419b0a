/*
 * Picks one of four sets of privacy wording from the sign-in state and the two sync switches. Each
 * return fills title, text, note and icon in that order.
 */
#include "features/settings/privacy_texts.h"

PrivacyTexts PrivacyTexts::describe(bool signedIn, bool cloudSyncEnabled, bool syncImagesToCloud)
{
    // The shield icon and the sentence about on-device reading are shared by several branches.
    const QString shield = QStringLiteral("shield_check");
    const QString local = QStringLiteral("Screenshots are read and indexed on this device.");
    // Being signed out overrides both switches: a signed-out user with cloud sync on still gets
    // the fully local texts, which do not mention the enrichment upload.
    if (!signedIn) {
        return {QStringLiteral("Your library stays on your device"),
                QStringLiteral("Your screenshots and their search index live in a private "
                               "database on your own computer. ") +
                    local + QStringLiteral(" Nothing is sent anywhere."),
                QStringLiteral("Your library is stored locally on this device. ") + local, shield};
    }
    const QString enrichment = QStringLiteral(
        "To make a new screenshot searchable, its recognised text and a reduced image are sent "
        "over a secure connection to the enrichment function.");
    // Images go up only when both switches are on: the upload is part of the sync.
    if (cloudSyncEnabled && syncImagesToCloud) {
        // This is the only branch that returns the cloud icon.
        return {QStringLiteral("Your library syncs to your account"),
                QStringLiteral("Your search index lives in a private database on your own "
                               "computer. ") +
                    enrichment +
                    QStringLiteral(" Cloud sync is on: each screenshot's details are saved to "
                                   "your account and its image is uploaded to your cloud "
                                   "storage."),
                QStringLiteral("Your library is stored on this device, and cloud sync uploads "
                               "every new screenshot's details and image to your account."),
                QStringLiteral("cloud")};
    }
    // Sync is on but images are off: details go to the account, and the icon stays the shield.
    if (cloudSyncEnabled) {
        return {QStringLiteral("Your images stay on your device"),
                QStringLiteral("Your screenshots and their search index live in a private "
                               "database on your own computer. ") +
                    enrichment +
                    QStringLiteral(" Cloud sync is on: each screenshot's text and details are "
                                   "saved to your account; the images are not uploaded."),
                QStringLiteral("Your library is stored on this device. New screenshots are "
                               "analysed over a secure connection, and their details are "
                               "synced to your account; images are not uploaded."),
                shield};
    }
    // Signed in with cloud sync off. syncImagesToCloud alone changes nothing here, so (true,
    // false, true) lands in this branch too.
    return {QStringLiteral("Your library stays on your device"),
            QStringLiteral("Your screenshots and their search index live in a private database "
                           "on your own computer. ") +
                enrichment + QStringLiteral(" Everything else stays on this device."),
            QStringLiteral("Your library is stored locally on this device. New screenshots are "
                           "analysed over a secure connection to make them searchable; images "
                           "are not uploaded."),
            shield};
}
