#pragma once

#include <QHash>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

// Where secrets live (API keys, the backend session, the PKCE verifier). Asynchronous: the
// system's store answers over D-Bus, and the event loop goes on while it does.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The stored secret, or none when there is none or the store cannot be reached.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // False when the store refused or cannot be reached.
    virtual QCoro::Task<bool> write(QString key, QString secret) = 0;
    // True when the entry is gone afterwards (also when there was none).
    virtual QCoro::Task<bool> remove(QString key) = 0;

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

// Keeps secrets in memory for the life of the object, answering at once: for tests.
class InMemoryCredentialStore : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override { co_return value(key); }
    QCoro::Task<bool> write(QString key, QString secret) override
    {
        insert(key, secret);
        co_return true;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        m_secrets.remove(key);
        co_return true;
    }

    // The same without waiting, for tests.
    std::optional<QString> value(const QString& key) const
    {
        const auto it = m_secrets.constFind(key);
        return it == m_secrets.cend() ? std::nullopt : std::optional<QString>(it.value());
    }
    void insert(const QString& key, const QString& secret) { m_secrets.insert(key, secret); }

private:
    QHash<QString, QString> m_secrets;
};
