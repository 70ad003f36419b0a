#pragma once

#include <QProcessEnvironment>
#include <QString>

// The cloud backend's connection values. They come from the environment
// (LORIMEK_SUPABASE_URL, LORIMEK_SUPABASE_PUBLISHABLE_KEY) or, when unset, from backend.json in the
// application-support folder; nothing is compiled in.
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

private:
    QString m_supabaseUrl;
    QString m_supabasePublishableKey;
};
