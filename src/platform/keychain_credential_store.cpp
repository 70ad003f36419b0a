#include "platform/credential_store.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

// QtKeychain only offers asynchronous jobs; secrets are touched rarely (start-up, saves, sign-in),
// so each call waits for its job in a local loop, bounded so a hung service cannot freeze the app.
constexpr int kJobTimeoutMs = 5000;

bool runJob(QKeychain::Job& job)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    if (!finished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return finished;
}

class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service)
        : m_service(std::move(service))
    {
    }

    std::optional<QString> read(const QString& key) override
    {
        QKeychain::ReadPasswordJob job(m_service);
        job.setKey(key);
        if (!runJob(job) || job.error() != QKeychain::NoError) {
            return std::nullopt;
        }
        return job.textData();
    }

    bool write(const QString& key, const QString& secret) override
    {
        QKeychain::WritePasswordJob job(m_service);
        job.setKey(key);
        job.setTextData(secret);
        return runJob(job) && job.error() == QKeychain::NoError;
    }

    bool remove(const QString& key) override
    {
        QKeychain::DeletePasswordJob job(m_service);
        job.setKey(key);
        if (!runJob(job)) {
            return false;
        }
        return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
    }

private:
    QString m_service;
};

} // namespace

std::unique_ptr<CredentialStore> CredentialStore::createSystemStore(const QString& service)
{
    return std::make_unique<KeychainCredentialStore>(service);
}
