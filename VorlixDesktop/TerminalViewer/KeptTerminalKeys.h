#pragma once

#include <Foundation/KeyedListModel.h>

#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

// One terminal the column keeps: its key and when it was last shown.
struct KeptTerminal {
    QString key;
    quint64 lastShown = 0;
    bool operator==(const KeptTerminal &) const = default;
};

// The live terminals the terminal column keeps, by terminal key: the one
// shown and the ones shown last, at most `capacity` in all; for `settleDelay`
// after a switch one more, so the terminal that goes is let go once the one
// shown has attached, not while it does (a burst of switches lets one go at
// each switch beyond that). A key shown again
// finds its terminal (its page with the last frame it drew) where it was; the
// least recently shown one goes first when another is needed. An empty
// `current` shows none and drops none, so a pane that comes back after a
// pause (a daemon restart) gets its own page back. Rows keep their places:
// only the evicted row goes, so the others' views stay.
class KeptTerminalKeys : public KeyedListModel<KeptTerminal> {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(int capacity READ capacity WRITE setCapacity NOTIFY capacityChanged)

public:
    enum Role { TerminalKeyRole = Qt::UserRole + 1 };

    static constexpr std::chrono::milliseconds settleDelay{300};

    explicit KeptTerminalKeys(QObject *parent = nullptr);

    const QString &current() const { return m_current; }
    void setCurrent(const QString &key);
    int capacity() const { return m_capacity; }
    // At least 1.
    void setCapacity(int capacity);

    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void currentChanged();
    void capacityChanged();

protected:
    QString keyOf(const KeptTerminal &kept) const override { return kept.key; }
    QVariant rowData(const KeptTerminal &kept, int role) const override;

private:
    // The kept terminals with the least recently shown ones beyond `limit` gone.
    QList<KeptTerminal> evicted(QList<KeptTerminal> kept, int limit) const;

    QString m_current;
    int m_capacity = 3;
    quint64 m_clock = 0;
    QTimer m_settle;
};
