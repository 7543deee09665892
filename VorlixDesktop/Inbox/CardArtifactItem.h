/*
 * Carries a card link into QML as a value type whose properties are read-only there, so C++ code
 * builds a new item to show a different link.
 */
#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A link of a card (a path, commit, release, task or page) with its symbol.
class CardArtifactItem {
    Q_GADGET
    QML_VALUE_TYPE(cardArtifact)
    Q_PROPERTY(QString label READ label)
    Q_PROPERTY(QString ref READ ref)
    Q_PROPERTY(QString symbol READ symbol)
public:
    CardArtifactItem() = default;
    CardArtifactItem(QString label, QString ref, QString symbol)
        : m_label(std::move(label)), m_ref(std::move(ref)), m_symbol(std::move(symbol))
    {
    }

    QString label() const { return m_label; }
    QString ref() const { return m_ref; }
    QString symbol() const { return m_symbol; }

    // Compares all three strings, so two links with the same ref but different labels are unequal.
    bool operator==(const CardArtifactItem &) const = default;

private:
    QString m_label;
    QString m_ref;
    QString m_symbol;
};

Q_DECLARE_METATYPE(CardArtifactItem)
