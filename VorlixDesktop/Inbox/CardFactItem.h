#pragma once

#include "InboxInk.h"

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A label and value of a card, with the ink its value is drawn in.
class CardFactItem {
    Q_GADGET
    QML_VALUE_TYPE(cardFact)
    Q_PROPERTY(QString label READ label)
    Q_PROPERTY(QString value READ value)
    Q_PROPERTY(InboxInk::Kind ink READ ink)
    // The ink is made readable on the card (a toned value), or used as it is.
    Q_PROPERTY(bool readable READ readable)
public:
    CardFactItem() = default;
    CardFactItem(QString label, QString value, InboxInk::Kind ink, bool readable)
        : m_label(std::move(label)), m_value(std::move(value)), m_ink(ink), m_readable(readable)
    {
    }

    QString label() const { return m_label; }
    QString value() const { return m_value; }
    InboxInk::Kind ink() const { return m_ink; }
    bool readable() const { return m_readable; }

    bool operator==(const CardFactItem &) const = default;

private:
    QString m_label;
    QString m_value;
    InboxInk::Kind m_ink = InboxInk::Kind::TextPrimary;
    bool m_readable = false;
};

Q_DECLARE_METATYPE(CardFactItem)
