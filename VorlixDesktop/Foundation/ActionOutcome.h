#pragma once

#include "RelayFailure.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the last action a page ran came to, as its banner or notice line shows
// it: nothing to say, done (a text key and its values), or failed (a
// RelayFailure, which may be the app's own notice). Kept whole and worded
// when shown, so an outcome on screen follows a language switch. Every
// store's action channel is one of these, named `actionOutcome`.
class ActionOutcome {
    Q_GADGET
    QML_VALUE_TYPE(actionOutcome)
    Q_PROPERTY(bool isNone READ isNone)
    Q_PROPERTY(bool isFailed READ isFailed)
    Q_PROPERTY(QString text READ text)
public:
    enum class Kind { None, Done, Failed };

    ActionOutcome() = default;
    static ActionOutcome done(const QString &key, const QVariantList &values = {});
    // Done, in the words a tool printed (shown as they are).
    static ActionOutcome said(const QString &text);
    static ActionOutcome failed(const RelayFailure &failure);
    static ActionOutcome failed(const QString &key, const QVariantList &values = {});

    Kind kind() const { return m_kind; }
    bool isNone() const { return m_kind == Kind::None; }
    bool isFailed() const { return m_kind == Kind::Failed; }
    const RelayFailure &failure() const { return m_failure; }
    // In the app's language now ("" for None).
    QString text() const;

    bool operator==(const ActionOutcome &) const = default;

private:
    Kind m_kind = Kind::None;
    QString m_key;  // Done (empty: the tool's words, the one value)
    QVariantList m_values;
    RelayFailure m_failure;  // Failed
};

Q_DECLARE_METATYPE(ActionOutcome)
