#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

// Where secrets live (API keys, the backend session, the PKCE verifier). Synchronous on purpose:
// settings load synchronously at start-up, and secrets are read and written rarely.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The stored secret, or none when there is none or the store cannot be reached.
    virtual std::optional<QString> read(const QString& key) = 0;
    // False when the store refused or cannot be reached.
    virtual bool write(const QString& key, const QString& secret) = 0;
    // True when the entry is gone afterwards (also when there was none).
    virtual bool remove(const QString& key) = 0;

    // The platform's store: the Secret Service through QtKeychain (Windows: Credential Manager).
    static std::unique_ptr<CredentialStore> createSystemStore(const QString& service);

    // What the user reads when a secret cannot be kept: what is missing, and how to start one
    // on a machine without a desktop session.
    static inline const QString unavailableMessage = QStringLiteral(
        "no Secret Service (such as gnome-keyring) is running to keep the session. Start one "
        "and sign in again. Without a desktop session, run Lorimek inside dbus-run-session after "
        "starting gnome-keyring-daemon --unlock --components=secrets (it reads the keyring's "
        "password from standard input).");
};

// Keeps secrets in memory for the life of the object: for tests, and the fallback when no
// system store answers.
class InMemoryCredentialStore : public CredentialStore {
public:
    std::optional<QString> read(const QString& key) override
    {
        const auto it = m_secrets.constFind(key);
        return it == m_secrets.cend() ? std::nullopt : std::optional<QString>(it.value());
    }
    bool write(const QString& key, const QString& secret) override
    {
        m_secrets.insert(key, secret);
        return true;
    }
    bool remove(const QString& key) override
    {
        m_secrets.remove(key);
        return true;
    }

private:
    QHash<QString, QString> m_secrets;
};
