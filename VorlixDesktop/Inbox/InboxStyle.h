#pragma once

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <UiKit/Tone.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// The Inbox rows' small rules: the short age and size texts (the row models
// word them), an agent's colour from its hexadecimal text, the badge of a
// notification kind, and the texts of the decision count and of card times
// for the views (singleton `InboxStyle` of `Vorlix.Inbox`). The pure rules
// are static.
class InboxStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    struct Badge {
        QString symbol;
        Tone::Value tone = Tone::Muted;
        bool operator==(const Badge &) const = default;
    };

    static InboxStyle *create(QQmlEngine *, QJSEngine *) { return new InboxStyle; }

    // The short age of `ms` (milliseconds since 1970) at `nowMs` in the app's
    // language ("5m", "3h", "12d", "now"); nothing for no time (0 or less).
    static QString age(double ms, double nowMs);
    // "512 B", "2 KB" (n / 1024, no decimals), "1.5 MB" (n / 2^20, one decimal).
    static QString bytes(qint64 n);
    // "ff8800", "#ff8800", "#f80"; nothing for any other form.
    static std::optional<QColor> colorFromHex(const QString &text);
    // The badge of a notification kind (case ignored); the muted bell for others.
    static Badge kindBadge(const QString &kind);

    // The colour of `hex`, or `fallback` when it does not read.
    Q_INVOKABLE QColor agentColor(const QString &hex, const QColor &fallback) const;
    Q_INVOKABLE QString kindSymbol(const QString &kind) const { return kindBadge(kind).symbol; }
    Q_INVOKABLE Tone::Value kindTone(const QString &kind) const { return kindBadge(kind).tone; }
    // The decision count text in the app language.
    Q_INVOKABLE QString decisionCount(qint64 count) const;
    // A card's time text for `ms` at `now`.
    Q_INVOKABLE QString cardTime(double ms, const QDateTime &now) const;
};
