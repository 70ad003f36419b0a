#include "platform/credential_store.h"

#include <QCoroSignal>
#include <QPointer>

#include <qt6keychain/keychain.h>

#include <chrono>

namespace {

// A Secret Service that hangs must not keep a caller waiting for ever.
constexpr std::chrono::milliseconds kJobTimeout{5000};

// Starts the job and waits for its end without holding up the event loop; false when it did
// not end in time. The job deletes itself once it has ended (QtKeychain's auto-delete), also
// after a caller stopped waiting for it.
QCoro::Task<bool> run(QKeychain::Job* job)
{
    // Listening before the start: a job may end inside start() (no service at all).
    QCoro::Task<std::optional<QKeychain::Job*>> ended =
        qCoro(job, &QKeychain::Job::finished, kJobTimeout);
    job->start();
    const std::optional<QKeychain::Job*> finished = co_await ended;
    co_return finished.has_value();
}

class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service)
        : m_service(std::move(service))
    {
    }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const QPointer<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_service));
        job->setKey(key);
        const bool finished = co_await run(job.data());
        if (!finished || !job || job->error() != QKeychain::NoError) {
            co_return std::nullopt;
        }
        co_return job->textData();
    }

    QCoro::Task<bool> write(QString key, QString secret) override
    {
        const QPointer<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_service));
        job->setKey(key);
        job->setTextData(secret);
        const bool finished = co_await run(job.data());
        co_return finished&& job && job->error() == QKeychain::NoError;
    }

    QCoro::Task<bool> remove(QString key) override
    {
        const QPointer<QKeychain::DeletePasswordJob> job(
            new QKeychain::DeletePasswordJob(m_service));
        job->setKey(key);
        const bool finished = co_await run(job.data());
        co_return finished&& job &&
            (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound);
    }

private:
    QString m_service;
};

} // namespace

std::unique_ptr<CredentialStore> CredentialStore::createSystemStore(const QString& service)
{
    return std::make_unique<KeychainCredentialStore>(service);
}
