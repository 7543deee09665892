#pragma once

#include <QObject>
#include <QQmlEngine>

// Hands the app's stores to QML. The composition root provides each store to
// an engine before any QML is loaded; a store registered as a QML singleton
// takes the engine's instance from here in its create(). A store that was not
// provided is an error (reported, and null in QML), never a stand-in.
class QmlStores {
public:
    template <typename T>
    static void provide(QQmlEngine &engine, T &store)
    {
        put(engine, T::staticMetaObject.className(), &store);
    }

    template <typename T>
    static T *take(QQmlEngine *engine)
    {
        T *store = qobject_cast<T *>(get(engine, T::staticMetaObject.className()));
        if (store)
            QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
        return store;
    }

private:
    static void put(QQmlEngine &engine, const char *typeName, QObject *store);
    static QObject *get(QQmlEngine *engine, const char *typeName);
};
