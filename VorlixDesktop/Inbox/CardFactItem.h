#pragma once

#include <UiKit/Tone.h>

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A label and value of a card, with the tone its value is drawn in.
class CardFactItem {
    Q_GADGET
    QML_VALUE_TYPE(cardFact)
    Q_PROPERTY(QString label READ label)
    Q_PROPERTY(QString value READ value)
    Q_PROPERTY(int tone READ toneValue)
    // A toned value, made readable on the card; else drawn as plain text.
    Q_PROPERTY(bool readable READ readable)
public:
    CardFactItem() = default;
    CardFactItem(QString label, QString value, Tone::Value tone, bool readable)
        : m_label(std::move(label)), m_value(std::move(value)), m_tone(tone), m_readable(readable)
    {
    }

    QString label() const { return m_label; }
    QString value() const { return m_value; }
    Tone::Value tone() const { return m_tone; }
    int toneValue() const { return int(m_tone); }
    bool readable() const { return m_readable; }

    bool operator==(const CardFactItem &) const = default;

private:
    QString m_label;
    QString m_value;
    Tone::Value m_tone = Tone::Muted;
    bool m_readable = false;
};

Q_DECLARE_METATYPE(CardFactItem)
