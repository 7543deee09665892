/*
 * Turns QtKeychain's asynchronous jobs into blocking calls with a time limit. Reading, writing and
 * removing each wrap their job in a factory and hand it to run(), which posts it to the store's
 * thread and waits on a future. The answer comes back through an outcome both threads share, and
 * statusOf() maps it to a status. The first call starts the thread; the destructor stops it.
 */
#include "QtKeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QMetaObject>
#include <QThread>

#include <WireCore/ThreadHandOff.h>

#include <atomic>
#include <future>

struct QtKeychainSecretStore::Outcome {
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};

namespace {

// One call, shared by the caller and the store's thread.
struct PendingCall {
    std::atomic<bool> abandoned{false};
    std::promise<void> done;
};

SecretStore::Status statusOf(bool finished, QKeychain::Error error)
{
    // Checked first: an unfinished outcome still holds OtherError, which would otherwise come out
    // as Unavailable instead of TimedOut.
    if (!finished)
        return SecretStore::Status::TimedOut;
    switch (error) {
    case QKeychain::NoError: return SecretStore::Status::Ok;
    case QKeychain::EntryNotFound: return SecretStore::Status::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    // What QtKeychain reports on Linux when neither a Secret Service nor
    // KWallet answers on the session bus (or there is no bus).
    case QKeychain::OtherError:
        return SecretStore::Status::Unavailable;
    default: return SecretStore::Status::Failed;
    }
}

} // namespace

QtKeychainSecretStore::QtKeychainSecretStore(std::chrono::milliseconds timeLimit)
    : m_timeLimit(timeLimit)
    , m_thread(new QThread)
    , m_context(new QObject)
{
    m_thread->setObjectName(QStringLiteral("com.quindarvel.vorlix-status.keychain"));
    m_context->moveToThread(m_thread);
    // The context lives on that thread, so it is deleted there as the thread ends.
    QObject::connect(m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    ThreadHandOff::watchEnd(m_thread);
}

QtKeychainSecretStore::~QtKeychainSecretStore()
{
    bool started = true;
    // Runs only if no call ever did, which tells whether the thread was started. An unstarted
    // thread never emits finished, so both objects are deleted by hand.
    std::call_once(m_started, [&started] { started = false; });
    if (!started) {
        delete m_context;
        delete m_thread;
        return;
    }
    m_thread->quit();
    // A thread stuck in a call that does not return is left to the end of
    // the process rather than waited for.
    if (m_thread->wait(2000)) {
        ThreadHandOff::joined(m_thread);
        delete m_thread;
    }
}

QtKeychainSecretStore::Outcome QtKeychainSecretStore::run(std::function<QKeychain::Job *()> makeJob)
{
    // Started with the first call, not with the store: the store may be made
    // before the application object, and an event loop cannot run without it.
    std::call_once(m_started, [this] { m_thread->start(); });
    // Shared, not on the stack: with a limit of 10 s and an answer at 12 s, the caller has long
    // returned, and the late handler still writes to live memory.
    auto call = std::make_shared<PendingCall>();
    auto outcome = std::make_shared<Outcome>();
    std::future<void> done = call->done.get_future();
    ThreadHandOff::post(m_context, [call, outcome, makeJob = std::move(makeJob)] {
        if (call->abandoned) {
            call->done.set_value();
            return;
        }
        QKeychain::Job *job = makeJob();
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, [call, outcome](QKeychain::Job *finished) {
            outcome->finished = true;
            outcome->error = finished->error();
            // Copied now, as the job deletes itself after this signal.
            if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
                outcome->data = read->binaryData();
            // Comes last, since it releases the waiting caller, which then reads the outcome
            // without a lock.
            call->done.set_value();
        });
        job->start();
    });
    if (done.wait_for(m_timeLimit) != std::future_status::ready) {
        // Drops a job not yet made; one already started runs on, so a write reported as TimedOut
        // may still take effect.
        call->abandoned = true;
        return {};
    }
    return *outcome;
}

SecretStore::Status QtKeychainSecretStore::read(const QString &service, const QString &account, QByteArray *data)
{
    // Captured by value, since the factory may run after the caller has given up and returned.
    const Outcome outcome = run([service, account]() -> QKeychain::Job * {
        auto *job = new QKeychain::ReadPasswordJob(service);
        job->setKey(account);
        return job;
    });
    const Status status = statusOf(outcome.finished, outcome.error);
    // The caller's buffer is left alone unless the read succeeded, and may be null.
    if (status == Status::Ok && data)
        *data = outcome.data;
    return status;
}

SecretStore::Status QtKeychainSecretStore::write(const QString &service, const QString &account,
                                                 const QByteArray &data)
{
    const Outcome outcome = run([service, account, data]() -> QKeychain::Job * {
        auto *job = new QKeychain::WritePasswordJob(service);
        job->setKey(account);
        job->setBinaryData(data);
        return job;
    });
    return statusOf(outcome.finished, outcome.error);
}

SecretStore::Status QtKeychainSecretStore::remove(const QString &service, const QString &account)
{
    const Outcome outcome = run([service, account]() -> QKeychain::Job * {
        auto *job = new QKeychain::DeletePasswordJob(service);
        job->setKey(account);
        return job;
    });
    // EntryNotFound from the job comes out as NotFound, not as Ok.
    return statusOf(outcome.finished, outcome.error);
}
