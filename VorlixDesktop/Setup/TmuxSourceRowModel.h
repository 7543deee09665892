#pragma once

#include "TmuxSourceCandidate.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The terminal source section's rows: each source the daemon could mirror
// (and the one in use), its name, its session count in words, whether it is
// the one in use and whether it is the recommended one.
class TmuxSourceRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The tmux source settings own their rows.")
public:
    enum Role { SourceRole = Qt::UserRole + 1, LabelRole, SessionsRole, SelectedRole, RecommendedRole };

    explicit TmuxSourceRowModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(const QList<TmuxSourceCandidate> &candidates, const QString &currentSource);
    void retranslate();
    const QList<TmuxSourceCandidate> &options() const { return m_options; }

private:
    QList<TmuxSourceCandidate> m_options;
    QString m_current;
    QString m_recommended;
};
