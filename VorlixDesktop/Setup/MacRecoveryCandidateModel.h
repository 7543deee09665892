#pragma once

#include <Foundation/KeyedListModel.h>
#include <RelayClientCore/RelayMacRecoveryCandidate.h>

#include <QDateTime>
#include <QLocale>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The computers of the account this one may take the place of, in the order
// the relay sent them, as the recovery card lists them: id, name (or the
// unknown-computer text), when each was last seen, and which one is chosen
// (the first while nothing is chosen). Rows are known by the computer's id.
struct MacRecoveryCandidateRow {
    RelayMacRecoveryCandidate candidate;
    bool selected = false;
    bool operator==(const MacRecoveryCandidateRow &) const = default;
};

class MacRecoveryCandidateModel : public KeyedListModel<MacRecoveryCandidateRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The setup page's store owns its recovery choices.")
    Q_PROPERTY(qint64 selectedId READ selectedIdValue NOTIFY selectionChanged)
public:
    enum Role { CandidateIdRole = Qt::UserRole + 1, NameRole, LastSeenRole, SelectedRole };

    using KeyedListModel::KeyedListModel;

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

protected:
    QString keyOf(const MacRecoveryCandidateRow &row) const override { return QString::number(row.candidate.id); }
    QVariant rowData(const MacRecoveryCandidateRow &row, int role) const override;

private:
    // The rows again, with the selection marked.
    void publish();

    QList<RelayMacRecoveryCandidate> m_candidates;
    std::optional<qint64> m_chosen;
};
