#include "QtKeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

struct JobOutcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};

// Starts the job and waits for it in a local event loop, at most timeLimit. A job
// that outlives the wait deletes itself when it ends.
JobOutcome runJob(QKeychain::Job *job, std::chrono::milliseconds timeLimit)
{
    auto outcome = std::make_shared<JobOutcome>();
    job->setAutoDelete(true);
    QEventLoop loop;
    QObject guard;
    QObject::connect(job, &QKeychain::Job::finished, &guard, [outcome, &loop](QKeychain::Job *done) {
        outcome->finished = true;
        outcome->error = done->error();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done))
            outcome->data = read->binaryData();
        loop.quit();
    });
    QTimer::singleShot(timeLimit, &loop, &QEventLoop::quit);
    job->start();
    if (!outcome->finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return *outcome;
}

SecretStore::Status statusOf(const JobOutcome &outcome, std::atomic<bool> &unavailable)
{
    if (!outcome.finished) {
        unavailable = true;
        return SecretStore::Status::Unavailable;
    }
    switch (outcome.error) {
    case QKeychain::NoError: return SecretStore::Status::Ok;
    case QKeychain::EntryNotFound: return SecretStore::Status::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    // What QtKeychain reports on Linux when neither a Secret Service nor
    // KWallet answers on the session bus (or there is no bus).
    case QKeychain::OtherError:
        unavailable = true;
        return SecretStore::Status::Unavailable;
    default: return SecretStore::Status::Failed;
    }
}

} // namespace

QtKeychainSecretStore::QtKeychainSecretStore(std::chrono::milliseconds timeLimit)
    : m_timeLimit(timeLimit)
{
}

SecretStore::Status QtKeychainSecretStore::read(const QString &service, const QString &account, QByteArray *data)
{
    if (m_unavailable)
        return Status::Unavailable;
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    const JobOutcome outcome = runJob(job, m_timeLimit);
    const Status status = statusOf(outcome, m_unavailable);
    if (status == Status::Ok && data)
        *data = outcome.data;
    return status;
}

SecretStore::Status QtKeychainSecretStore::write(const QString &service, const QString &account,
                                                 const QByteArray &data)
{
    if (m_unavailable)
        return Status::Unavailable;
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setBinaryData(data);
    return statusOf(runJob(job, m_timeLimit), m_unavailable);
}

SecretStore::Status QtKeychainSecretStore::remove(const QString &service, const QString &account)
{
    if (m_unavailable)
        return Status::Unavailable;
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    return statusOf(runJob(job, m_timeLimit), m_unavailable);
}
