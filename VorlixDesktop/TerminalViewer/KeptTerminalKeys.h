#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

// The live terminals the terminal column keeps, by terminal key: the one
// shown and the ones shown last, at most `capacity` in all. A key shown again
// finds its terminal (its page with the last frame it drew) where it was; the
// least recently shown one goes first when another is needed. An empty
// `current` shows none and drops none, so a pane that comes back after a
// pause (a daemon restart) gets its own page back. Rows keep their places:
// only the evicted row goes, so the others' views stay.
class KeptTerminalKeys : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(int capacity READ capacity WRITE setCapacity NOTIFY capacityChanged)

public:
    enum Role { TerminalKeyRole = Qt::UserRole + 1 };

    explicit KeptTerminalKeys(QObject *parent = nullptr);

    const QString &current() const { return m_current; }
    void setCurrent(const QString &key);
    int capacity() const { return m_capacity; }
    // At least 1.
    void setCapacity(int capacity);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void currentChanged();
    void capacityChanged();

private:
    struct Entry {
        QString key;
        quint64 lastShown = 0;
    };
    void evict();

    std::vector<Entry> m_entries;
    QString m_current;
    int m_capacity = 3;
    quint64 m_clock = 0;
};
