#pragma once

#include "ConversationCard.h"
#include "DecisionAnswerFailure.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What a decision card's block shows at one moment: whether its options can
// be picked, the failure line, and the line of what the relay recorded, as
// localisation keys with their arguments (times already written out).
class DecisionBlockState {
    Q_GADGET
    QML_VALUE_TYPE(decisionBlock)
    Q_PROPERTY(bool canAnswer READ canAnswer)
    Q_PROPERTY(QString failureKey READ failureKey)
    Q_PROPERTY(QString serverKey READ serverKey)
    Q_PROPERTY(QStringList serverArguments READ serverArguments)
    Q_PROPERTY(bool serverIsError READ serverIsError)
public:
    DecisionBlockState() = default;
    // For `card` at `now`, answerable from this view when `canChoose`.
    static DecisionBlockState make(const ConversationCard &card, bool canChoose,
                                   std::optional<DecisionAnswerFailure::Kind> failure, const QDateTime &now);

    bool canAnswer() const { return m_canAnswer; }
    QString failureKey() const { return m_failureKey; }
    QString serverKey() const { return m_serverKey; }
    QStringList serverArguments() const { return m_serverArguments; }
    bool serverIsError() const { return m_serverIsError; }

    bool operator==(const DecisionBlockState &) const = default;

private:
    bool m_canAnswer = false;
    QString m_failureKey;
    QString m_serverKey;
    QStringList m_serverArguments;
    bool m_serverIsError = false;
};

Q_DECLARE_METATYPE(DecisionBlockState)
