/*
 * Carries one answer option into QML as a read-only value: the constructor fills it, the getters
 * return copies, and the properties have no setter, so a changed option reaches a view only as a
 * new value.
 */
#pragma once

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One answer option of a decision card, for views.
class CardOptionItem {
    Q_GADGET
    QML_VALUE_TYPE(cardOption)
    Q_PROPERTY(QString key READ key)
    Q_PROPERTY(QString label READ label)
    Q_PROPERTY(bool hasWhy READ hasWhy)
    Q_PROPERTY(QString why READ why)
    Q_PROPERTY(bool isRecommended READ isRecommended)
    Q_PROPERTY(bool isChosen READ isChosen)
public:
    CardOptionItem() = default;
    CardOptionItem(QString key, QString label, std::optional<QString> why, bool recommended, bool chosen)
        : m_key(std::move(key)), m_label(std::move(label)), m_why(std::move(why)), m_recommended(recommended),
          m_chosen(chosen)
    {
    }

    QString key() const { return m_key; }
    QString label() const { return m_label; }
    bool hasWhy() const { return m_why.has_value(); }
    // A missing reason reads as an empty string, so ask hasWhy to tell it from a reason that is
    // present but empty.
    QString why() const { return m_why.value_or(QString()); }
    bool isRecommended() const { return m_recommended; }
    bool isChosen() const { return m_chosen; }

    // Compares field by field, marks included, so choosing another option makes the value differ.
    bool operator==(const CardOptionItem &) const = default;

private:
    QString m_key;
    QString m_label;
    std::optional<QString> m_why;
    bool m_recommended = false;
    bool m_chosen = false;
};

Q_DECLARE_METATYPE(CardOptionItem)
