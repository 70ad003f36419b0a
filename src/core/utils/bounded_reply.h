#pragma once

#include <QByteArray>
#include <QPointer>

#include <chrono>
#include <memory>

class QNetworkReply;
class QTimer;

// Limits one network reply: it is aborted at a deadline counted from `watch`, since the transfer
// time-out restarts with every byte and a trickling answer would never end; and as soon as its
// body is announced or grows past a size limit, since the network thread otherwise reads the whole
// answer. The body is collected as it arrives through a small read buffer.
class BoundedReply {
public:
    struct Limits {
        std::chrono::milliseconds deadline;
        qint64 maxBody = 0;
        qint64 readAhead = 64 * 1024;
    };

    // Starts watching `reply`; the watchers go with the reply. Call before awaiting it.
    static std::shared_ptr<BoundedReply> watch(QNetworkReply* reply, Limits limits);

    // After the reply finished: stops the deadline and returns the whole body read.
    QByteArray finish();

    bool timedOut() const { return m_timedOut; }
    bool tooLarge() const { return m_tooLarge; }

private:
    void cutOff();

    QPointer<QNetworkReply> m_reply;
    QPointer<QTimer> m_deadline;
    QByteArray m_body;
    qint64 m_maxBody = 0;
    bool m_timedOut = false;
    bool m_tooLarge = false;
};
