#pragma once

#include "StorageRowListModel.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class StorageManager;

// What the storage tab shows of its storage manager: the card's title, the
// scan's live progress (elapsed time, the item being measured, a row per
// category), the breakdown (total, how long ago, one row per category), the
// two clean-ups with their subtitles, whether they can start, and the texts
// of their confirmations. `now` is the time the texts are drawn for; the tab
// moves it on its own schedules.
class StorageTab : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(StorageManager *manager READ manager WRITE setManager NOTIFY managerChanged)
    Q_PROPERTY(QDateTime now READ now WRITE setNow NOTIFY textsChanged)
    Q_PROPERTY(QString cardTitle READ cardTitle NOTIFY textsChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY textsChanged)
    Q_PROPERTY(QString measuringText READ measuringText NOTIFY textsChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY textsChanged)
    Q_PROPERTY(QString scannedAgoText READ scannedAgoText NOTIFY textsChanged)
    Q_PROPERTY(bool partial READ partial NOTIFY textsChanged)
    Q_PROPERTY(QString clearCacheSubtitle READ clearCacheSubtitle NOTIFY textsChanged)
    Q_PROPERTY(QString deepCleanSubtitle READ deepCleanSubtitle NOTIFY textsChanged)
    Q_PROPERTY(QString clearCacheMessage READ clearCacheMessage NOTIFY textsChanged)
    Q_PROPERTY(QString deepCleanMessage READ deepCleanMessage NOTIFY textsChanged)
    Q_PROPERTY(bool clearCacheRunning READ clearCacheRunning NOTIFY textsChanged)
    Q_PROPERTY(bool deepCleanRunning READ deepCleanRunning NOTIFY textsChanged)
    Q_PROPERTY(bool clearCacheEnabled READ clearCacheEnabled NOTIFY textsChanged)
    Q_PROPERTY(bool deepCleanEnabled READ deepCleanEnabled NOTIFY textsChanged)
    Q_PROPERTY(bool rescanEnabled READ rescanEnabled NOTIFY textsChanged)
    Q_PROPERTY(StorageRowListModel *progressRows READ progressRows CONSTANT)
    Q_PROPERTY(StorageRowListModel *categoryRows READ categoryRows CONSTANT)
public:
    explicit StorageTab(QObject *parent = nullptr);

    StorageManager *manager() const { return m_manager; }
    void setManager(StorageManager *manager);
    QDateTime now() const { return m_now; }
    void setNow(const QDateTime &now);

    QString cardTitle() const;
    QString elapsedText() const;
    QString measuringText() const;
    QString totalText() const;
    QString scannedAgoText() const;
    bool partial() const;
    QString clearCacheSubtitle() const;
    QString deepCleanSubtitle() const;
    QString clearCacheMessage() const;
    QString deepCleanMessage() const;
    bool clearCacheRunning() const;
    bool deepCleanRunning() const;
    bool clearCacheEnabled() const;
    bool deepCleanEnabled() const;
    bool rescanEnabled() const;
    StorageRowListModel *progressRows() const { return m_progress; }
    StorageRowListModel *categoryRows() const { return m_categories; }

    // The tab came on screen: the first time, with nothing measured yet, a
    // scan starts (never for a preview's manager).
    Q_INVOKABLE void shown(bool isPreview);
    // Moves `now` to the present.
    Q_INVOKABLE void tick() { setNow(QDateTime::currentDateTimeUtc()); }

Q_SIGNALS:
    void managerChanged();
    void textsChanged();

private:
    void rebuild();
    bool anyCleanRunning() const;

    QPointer<StorageManager> m_manager;
    QDateTime m_now = QDateTime::currentDateTimeUtc();
    StorageRowListModel *m_progress;
    StorageRowListModel *m_categories;
};
