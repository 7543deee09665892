#pragma once

#include <RelayClientCore/RelayMacRecoveryCandidate.h>

#include <QAbstractListModel>
#include <QDateTime>
#include <QLocale>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The computers of the account this one may take the place of, in the order
// the relay sent them, as the recovery card lists them: id, name (or the
// unknown-computer text), when each was last seen, and which one is chosen
// (the first while nothing is chosen).
class MacRecoveryCandidateModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The setup page's store owns its recovery choices.")
    Q_PROPERTY(qint64 selectedId READ selectedIdValue NOTIFY selectionChanged)
public:
    enum Role { CandidateIdRole = Qt::UserRole + 1, NameRole, LastSeenRole, SelectedRole };

    explicit MacRecoveryCandidateModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setCandidates(const QList<RelayMacRecoveryCandidate> &candidates);
    Q_INVOKABLE void select(qint64 id);
    // The chosen id, or the first candidate's; none without candidates.
    std::optional<qint64> selectedId() const;
    qint64 selectedIdValue() const { return selectedId().value_or(0); }
    void retranslate();

    // "Last seen" text of an ISO 8601 time (with or without fractions of a
    // second): a date and time in the locale; the text as it is otherwise;
    // the unknown-time text when there is none.
    static QString lastSeenText(const std::optional<QString> &lastSeenAt, const QLocale &locale);

Q_SIGNALS:
    void selectionChanged();

private:
    QList<RelayMacRecoveryCandidate> m_candidates;
    std::optional<qint64> m_chosen;
};
