/*
 * Holds a name that starts as the process's host name and is replaced by what an asynchronous
 * source answers. refresh() starts load() without waiting for it, and setName() signals only when
 * the text differs.
 */
#include "LocalHostName.h"

#include <Account/LocalMachineIdentity.h>
#include <Foundation/QmlStores.h>
#include <Platform/MachineName.h>

#include <QPointer>

LocalHostName::LocalHostName(std::shared_ptr<MachineName> source, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_name(LocalMachineIdentity::hostName())
{
}

LocalHostName *LocalHostName::create(QQmlEngine *engine, QJSEngine *)
{
    return QmlStores::take<LocalHostName>(engine);
}

void LocalHostName::refresh()
{
    load();
}

QCoro::Task<> LocalHostName::load()
{
    if (!m_source)
        co_return;
    QPointer<LocalHostName> self(this);
    // The source stays alive for this answer even when the store goes.
    const std::shared_ptr<MachineName> source = m_source;
    // With two overlapping calls the first holds 1 and the second 2; when the first resumes it
    // finds 2 and drops its answer.
    const quint64 generation = ++m_generation;
    std::optional<QString> name = co_await source->prettyName();
    // The store can be destroyed during a wait, so members are touched only after this test.
    if (!self)
        co_return;
    if (!name) {
        name = co_await source->hostName();
        if (!self)
            co_return;
    }
    // A later request answers for itself.
    if (generation != m_generation)
        co_return;
    setName(name.value_or(LocalMachineIdentity::hostName()));
}

void LocalHostName::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
}
