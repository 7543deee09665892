#pragma once

#include "AppLanguage.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The language picker's entries in order, with the roles "code" (the raw
// value of the choice) and "name" (its name in its own language; following
// the system, in the language shown). Made by the language manager.
class LanguageChoiceModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The language manager owns its choices.")
    Q_PROPERTY(int count READ count CONSTANT)
public:
    enum Role { CodeRole = Qt::UserRole + 1, NameRole };

    explicit LanguageChoiceModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }
    // The manager shows another language: the system choice's name changes.
    void languageShownChanged();
};
