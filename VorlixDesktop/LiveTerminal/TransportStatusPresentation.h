#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the transport status overlay at the top of a terminal surface shows:
// nothing, a chip, or a chip with one button under it (a recognised relay
// error's remedy, or a retry of the attach). Texts arrive localised and are
// shown verbatim.
class TransportStatusPresentation {
    Q_GADGET
    QML_VALUE_TYPE(transportStatusPresentation)
    Q_PROPERTY(Kind kind MEMBER kind CONSTANT)
    Q_PROPERTY(Tint tint MEMBER tint CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(QString actionTitle MEMBER actionTitle CONSTANT)
    Q_PROPERTY(QString code MEMBER code CONSTANT)
    // The same for the view.
    Q_PROPERTY(bool shown READ shown CONSTANT)
    Q_PROPERTY(bool remedy READ remedy CONSTANT)
    Q_PROPERTY(bool warningTint READ warningTint CONSTANT)
    Q_PROPERTY(bool errorTint READ errorTint CONSTANT)
public:
    enum class Kind { Nothing, Chip, ChipWithRemedy, ChipWithRetry };
    Q_ENUM(Kind)
    enum class Tint { Warning, Muted, Error };
    Q_ENUM(Tint)

    Kind kind = Kind::Nothing;
    Tint tint = Tint::Muted;
    QString text;
    QString actionTitle;  // "" without a button
    QString code;         // the relay-error rule's code ("" when none explained the text)

    bool operator==(const TransportStatusPresentation &) const = default;

    bool shown() const { return kind != Kind::Nothing; }
    bool remedy() const { return kind == Kind::ChipWithRemedy; }
    bool warningTint() const { return tint == Tint::Warning; }
    bool errorTint() const { return tint == Tint::Error; }
};

Q_DECLARE_METATYPE(TransportStatusPresentation)
