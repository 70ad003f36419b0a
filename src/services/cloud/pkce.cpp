/*
 * Creates PKCE verifiers and their SHA-256 challenges, and checks a verifier's length and
 * alphabet. The verifier and the challenge are both written in base64url without padding.
 */
#include "services/cloud/pkce.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
}

QString Pkce::generateVerifier()
{
    // fillRange counts in quint32 words: 56 / 4 = 14 words, so every byte of the buffer is
    // written.
    QByteArray bytes(56, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                          bytes.size() / int(sizeof(quint32)));
    return QString::fromLatin1(bytes.toBase64(kBase64Url));
}

QString Pkce::challengeFor(const QString& verifier)
{
    const QByteArray digest =
        QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(kBase64Url));
}

bool Pkce::isValidVerifier(const QString& verifier)
{
    if (verifier.size() < 43 || verifier.size() > 128) {
        return false;
    }
    for (const QChar c : verifier) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                             (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'~' ||
                             c == u'-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}
