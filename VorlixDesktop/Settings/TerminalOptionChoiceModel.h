#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The choices of one terminal option picker, in display order, with the roles
// "label" (a text key, or a fixed label), "translated" (whether the label is
// a text key) and "value" (what the choice stores).
class TerminalOptionChoiceModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The appearance settings own the option choices.")
    Q_PROPERTY(int count READ count CONSTANT)
public:
    struct Choice {
        QString label;
        bool translated = false;
        QVariant value;
    };
    enum Role { LabelRole = Qt::UserRole + 1, TranslatedRole, ValueRole };

    TerminalOptionChoiceModel(QList<Choice> choices, QObject *parent);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_choices.size()); }
    // The row whose value equals `value`, or -1 when none does.
    Q_INVOKABLE int indexOfValue(const QVariant &value) const;
    Q_INVOKABLE QVariant valueAt(int row) const;

private:
    QList<Choice> m_choices;
};
