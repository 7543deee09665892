/*
 * Keeps a table of store pointers for each QML engine, keyed by the store's class name. put()
 * fills it and get() reads it; the table hangs under the engine as a named child object.
 */
#include "QmlStores.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>

namespace {

// The stores of one engine, kept as the engine's child so they go with it.
class EngineStoreTable : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The table does not own the stores: QPointer turns null when a store is destroyed, and get()
    // then reports it like one never provided.
    QHash<QByteArray, QPointer<QObject>> stores;
};

constexpr char tableName[] = "vorlix-qml-stores";

EngineStoreTable *tableOf(QQmlEngine *engine, bool create)
{
    if (!engine)
        return nullptr;
    auto *table = engine->findChild<EngineStoreTable *>(QLatin1String(tableName), Qt::FindDirectChildrenOnly);
    if (!table && create) {
        table = new EngineStoreTable(engine);
        table->setObjectName(QLatin1String(tableName));
    }
    return table;
}

} // namespace

void QmlStores::put(QQmlEngine &engine, const char *typeName, QObject *store)
{
    // Providing the same class again replaces the earlier store.
    tableOf(&engine, true)->stores.insert(QByteArray(typeName), store);
}

QObject *QmlStores::get(QQmlEngine *engine, const char *typeName)
{
    EngineStoreTable *table = tableOf(engine, false);
    QObject *store = table ? table->stores.value(QByteArray(typeName)).data() : nullptr;
    if (!store)
        qCritical("QML asked for the %s store, but the app provided none to this engine", typeName);
    return store;
}

#include "QmlStores.moc"
