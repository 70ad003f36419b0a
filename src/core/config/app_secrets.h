#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <optional>

// The cloud backend's connection values. They come from the environment
// (LORIMEK_SUPABASE_URL, LORIMEK_SUPABASE_PUBLISHABLE_KEY) or, when unset, from backend.json in the
// application-support folder; nothing is compiled in. They also name the library the session
// belongs to.
class AppSecrets {
public:
    AppSecrets() = default;
    AppSecrets(QString supabaseUrl, QString supabasePublishableKey);

    static AppSecrets
    load(const QString& supportDirectory,
         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    const QString& supabaseUrl() const { return m_supabaseUrl; }
    const QString& supabasePublishableKey() const { return m_supabasePublishableKey; }
    bool hasSupabase() const;
    // The first label of the backend's host name ("abcd" for https://abcd.supabase.co).
    QString projectReference() const;
    // The preference key whose presence says a session was persisted.
    QString sessionKey() const;
    // The library's folder (symbolic links resolved) when it is not the default library, else
    // empty: each library keeps a cloud session of its own, and the default library's stored
    // session keeps the name it always had.
    const QString& sessionScope() const { return m_sessionScope; }
    // LORIMEK_BACKEND_DEADLINE_MS when it is a positive number: the overall deadline of an
    // ordinary backend request instead of the built-in one (for very slow links, and tests).
    std::optional<std::chrono::milliseconds> requestDeadline() const { return m_requestDeadline; }

private:
    QString m_supabaseUrl;
    QString m_supabasePublishableKey;
    QString m_sessionScope;
    std::optional<std::chrono::milliseconds> m_requestDeadline;
};
