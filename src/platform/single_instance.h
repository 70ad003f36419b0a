#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <chrono>

// One running instance per user: a second launch hands its first argument (a sign-in link, or
// nothing) to the running instance and ends. The socket is reachable by the same user only.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The longest message taken from a second launch; the rest is dropped.
    static constexpr qsizetype maxMessageBytes = 16 * 1024;

    // `key` names the instance ("lorimek"); the socket name adds the user so that two users on
    // one machine each have their own instance.
    explicit SingleInstance(QString key = QStringLiteral("lorimek"), QObject* parent = nullptr);
    ~SingleInstance() override;

    // When another instance is running: hands it `argument` and gives false (the caller ends).
    // Otherwise starts listening and gives true (this process is the running instance).
    bool claim(const QString& argument,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

    bool isPrimary() const { return m_server.isListening(); }
    QString serverName() const { return m_serverName; }

signals:
    // A second launch asked for attention; `argument` is its first argument (may be empty).
    void activated(const QString& argument);
    // A second launch carried a non-empty first argument (normally a sign-in link).
    void linkReceived(const QString& link);

private:
    bool handOff(const QString& argument, std::chrono::milliseconds timeout);
    void acceptConnections();

    QString m_serverName;
    QLocalServer m_server;
};
