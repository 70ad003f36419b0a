#pragma once

#include <QString>

// Proof Key for Code Exchange: a secret verifier that stays on this device and the challenge that
// is sent to the backend in its place.
class Pkce {
public:
    // 56 random bytes from the system's generator, base64url without padding (75 characters).
    static QString generateVerifier();
    // base64url without padding of the SHA-256 digest of the verifier (method "s256").
    static QString challengeFor(const QString& verifier);
    // Whether the text is a verifier the backend accepts: 43 to 128 characters of [A-Za-z0-9._~-].
    static bool isValidVerifier(const QString& verifier);
};
