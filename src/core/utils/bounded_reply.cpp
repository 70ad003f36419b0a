/*
 * Attaches a deadline timer and size checks to one network reply and gathers its body into a
 * shared state object. The lambdas connected to the reply's signals hold that object alive for as
 * long as the reply exists. Both the deadline and cutOff abort the reply and set a flag saying why
 * it ended. finish then stops the timer and drains what is left.
 */
#include "core/utils/bounded_reply.h"

#include <QNetworkReply>
#include <QTimer>

std::shared_ptr<BoundedReply> BoundedReply::watch(QNetworkReply* reply, Limits limits)
{
    auto bounded = std::make_shared<BoundedReply>();
    bounded->m_reply = reply;
    bounded->m_maxBody = limits.maxBody;
    // The timer goes with the reply (later), never from inside its own signal, which resumes
    // the coroutine that awaits the reply.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [bounded] {
        bounded->m_timedOut = true;
        bounded->m_reply->abort();
    });
    deadline->start(limits.deadline);
    bounded->m_deadline = deadline;

    // A small read buffer makes readyRead arrive in pieces, so the size check runs before much
    // more than the limit is held.
    reply->setReadBufferSize(limits.readAhead);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [bounded] {
        const QVariant announced = bounded->m_reply->header(QNetworkRequest::ContentLengthHeader);
        // An announced Content-Length above maxBody aborts the transfer before any body bytes are
        // read.
        if (announced.isValid() && announced.toLongLong() > bounded->m_maxBody) {
            bounded->cutOff();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [bounded] {
        bounded->m_body += bounded->m_reply->readAll();
        if (bounded->m_body.size() > bounded->m_maxBody) {
            bounded->cutOff();
        }
    });
    return bounded;
}

QByteArray BoundedReply::finish()
{
    if (m_deadline) {
        m_deadline->stop();
    }
    if (m_reply) {
        m_body += m_reply->readAll();
    }
    return m_body;
}

void BoundedReply::cutOff()
{
    // The flag keeps a second abort from happening when both the announced length and a later
    // chunk exceed the limit.
    if (!m_tooLarge) {
        m_tooLarge = true;
        m_reply->abort();
    }
}
