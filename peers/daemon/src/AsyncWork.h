#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

// Runs blocking work (tmux calls) on the shared thread pool and hands its
// result to `done` on the thread of `owner`. Nothing is delivered once the
// owner is gone.
namespace AsyncWork {

template <typename Work, typename Done>
void run(QObject *owner, Work work, Done done)
{
    using Result = decltype(work());
    auto *watcher = new QFutureWatcher<Result>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, done = std::move(done)]() mutable {
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace AsyncWork
