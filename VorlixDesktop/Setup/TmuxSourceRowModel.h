#pragma once

#include "TmuxSourceCandidate.h"

#include <Foundation/KeyedListModel.h>
#include <QtQml/qqmlregistration.h>

// One row of the terminal source section: a source, whether it is the one in
// use and whether it is the recommended one.
struct TmuxSourceRow {
    TmuxSourceCandidate candidate;
    bool selected = false;
    bool recommended = false;
    bool operator==(const TmuxSourceRow &) const = default;
};

// The terminal source section's rows: each source the daemon could mirror
// (and the one in use), its name, its session count in words, whether it is
// the one in use and whether it is the recommended one. Keyed by source.
class TmuxSourceRowModel : public KeyedListModel<TmuxSourceRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The tmux source settings own their rows.")
public:
    enum Role { SourceRole = Qt::UserRole + 1, LabelRole, SessionsRole, SelectedRole, RecommendedRole };

    explicit TmuxSourceRowModel(QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

    void setRows(const QList<TmuxSourceCandidate> &candidates, const QString &currentSource);
    void retranslate() { refreshAll(); }

protected:
    QString keyOf(const TmuxSourceRow &row) const override { return row.candidate.source; }
    QVariant rowData(const TmuxSourceRow &row, int role) const override;
};
