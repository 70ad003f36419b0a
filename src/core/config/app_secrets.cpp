/*
 * Builds the backend connection values, with environment variables first and backend.json in the
 * support folder filling any value left blank. The loaded object also carries a per-library
 * session scope and an optional request deadline. From the URL it derives the project reference
 * and the key of the stored session.
 */
#include "core/config/app_secrets.h"

#include "core/config/app_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

AppSecrets::AppSecrets(QString supabaseUrl, QString supabasePublishableKey)
    : m_supabaseUrl(std::move(supabaseUrl))
    , m_supabasePublishableKey(std::move(supabasePublishableKey))
{
}

AppSecrets AppSecrets::load(const QString& supportDirectory, const QProcessEnvironment& environment)
{
    QString url = environment.value(QStringLiteral("LORIMEK_SUPABASE_URL"));
    QString key = environment.value(QStringLiteral("LORIMEK_SUPABASE_PUBLISHABLE_KEY"));
    // The file is opened only when a value is blank, and then fills only the blank ones. An
    // environment URL can therefore pair with a key from the file.
    if (url.trimmed().isEmpty() || key.trimmed().isEmpty()) {
        QFile file(QDir(supportDirectory).filePath(QStringLiteral("backend.json")));
        if (file.open(QIODevice::ReadOnly)) {
            // At most 64 KiB is read. Malformed JSON or a top-level non-object gives an empty
            // object, so both lookups yield empty strings instead of failing.
            const QJsonObject config = QJsonDocument::fromJson(file.read(64 * 1024)).object();
            if (url.trimmed().isEmpty()) {
                url = config.value(QStringLiteral("supabaseUrl")).toString();
            }
            if (key.trimmed().isEmpty()) {
                key = config.value(QStringLiteral("supabasePublishableKey")).toString();
            }
        }
    }
    AppSecrets secrets(url.trimmed(), key.trimmed());
    if (!AppPaths::isDefaultLibrary(supportDirectory)) {
        secrets.m_sessionScope = AppPaths::canonicalFolder(supportDirectory);
    }
    bool ok = false;
    const qint64 deadline =
        environment.value(QStringLiteral("LORIMEK_BACKEND_DEADLINE_MS")).trimmed().toLongLong(&ok);
    // Text that is not a number, and zero or negative values, leave the deadline unset, so callers
    // keep their built-in one. For example, " 1500 " becomes 1500 ms after trimming, while "0" and
    // "abc" are ignored.
    if (ok && deadline > 0) {
        secrets.m_requestDeadline = std::chrono::milliseconds(deadline);
    }
    return secrets;
}

bool AppSecrets::hasSupabase() const
{
    return !m_supabaseUrl.trimmed().isEmpty() && !m_supabasePublishableKey.trimmed().isEmpty();
}

QString AppSecrets::projectReference() const
{
    // A URL without a host gives an empty reference, which makes the session key "sb--auth-token".
    return QUrl(m_supabaseUrl).host().section(QLatin1Char('.'), 0, 0);
}

QString AppSecrets::sessionKey() const
{
    return QStringLiteral("sb-") + projectReference() + QStringLiteral("-auth-token");
}
