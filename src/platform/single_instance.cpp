/*
 * Keeps one running process per user through a local socket named from the key and a hash of the
 * user name. claim first tries to connect and hand its argument over, and only if no instance
 * answers does it start listening. The listening side gathers each client's bytes up to a newline,
 * then emits activated and, for a non-empty argument, linkReceived.
 */
#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QVariant>

namespace {
// USER is tried first and USERNAME second; if neither is set the name is empty.
QString userName()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty()) {
        name = qEnvironmentVariable("USERNAME");
    }
    return name;
}
} // namespace

SingleInstance::SingleInstance(QString key, QObject* parent)
    : QObject(parent)
{
    // Hashed so that any user name gives a short, valid socket name.
    const QByteArray user =
        QCryptographicHash::hash(userName().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    // The key plus a dash and 12 hex digits of the SHA-1, so the name is always 13 characters
    // longer than the key.
    m_serverName = key + u'-' + QString::fromLatin1(user);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim(const QString& argument, std::chrono::milliseconds timeout)
{
    // Already the listening instance, so there is nothing to hand off.
    if (m_server.isListening()) {
        return true;
    }
    if (handOff(argument, timeout)) {
        return false;
    }
    if (!m_server.listen(m_serverName)) {
        // Left over from an instance that crashed: nobody answered, so the name is free.
        QLocalServer::removeServer(m_serverName);
        m_server.listen(m_serverName);
    }
    return true;
}

bool SingleInstance::handOff(const QString& argument, std::chrono::milliseconds timeout)
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(int(timeout.count()))) {
        return false;
    }
    // Cut to maxMessageBytes before the newline is added, so the receiver's limit is always met.
    socket.write(argument.toUtf8().left(maxMessageBytes) + '\n');
    // True only means the bytes left this side; whether the server read them is not checked.
    const bool written = socket.waitForBytesWritten(int(timeout.count()));
    socket.disconnectFromServer();
    // The wait happens only when the socket is not yet unconnected, since disconnectFromServer may
    // finish at once.
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(int(timeout.count()));
    }
    return written;
}

void SingleInstance::acceptConnections()
{
    // Each socket deletes itself once disconnected. Its partial message and a done flag live in
    // dynamic properties, so this object keeps no per-socket state.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Runs on every readyRead and on disconnect; the done flag makes each socket deliver at
        // most once.
        auto deliver = [this, socket] {
            if (socket->property("lorimekDone").toBool()) {
                return;
            }
            QByteArray message = socket->property("lorimekMessage").toByteArray();
            message += socket->readAll();
            const qsizetype end = message.indexOf('\n');
            // The wait continues only while the socket is connected and within the limit; a closed
            // socket or an oversized buffer forces a decision now.
            if (end < 0 && socket->state() == QLocalSocket::ConnectedState &&
                message.size() <= maxMessageBytes) {
                socket->setProperty("lorimekMessage", message);
                return;
            }
            socket->setProperty("lorimekDone", true);
            socket->disconnectFromServer();
            // A message without its end (cut off, or too long) is dropped whole.
            if (end < 0 || end > maxMessageBytes) {
                return;
            }
            // Surrounding whitespace, including a trailing carriage return, is trimmed.
            const QString argument = QString::fromUtf8(message.left(end)).trimmed();
            emit activated(argument);
            if (!argument.isEmpty()) {
                emit linkReceived(argument);
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, deliver);
        connect(socket, &QLocalSocket::disconnected, this, deliver);
        // Bytes that arrived before the connections were made would raise no further readyRead, so
        // they are handled now.
        if (socket->bytesAvailable() > 0) {
            deliver();
        }
    }
}
