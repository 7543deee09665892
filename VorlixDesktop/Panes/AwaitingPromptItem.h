#pragma once

#include "ApprovalOptionItem.h"

#include <TerminalViewerCore/AwaitingPrompt.h>

#include <QList>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The prompt a pane awaits, for views; `isValid` false when there is none.
// Question, options and kind come from the agent's output: show them as plain
// text.
class AwaitingPromptItem {
    Q_GADGET
    QML_VALUE_TYPE(awaitingPrompt)
    Q_PROPERTY(bool isValid READ isValid)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString question READ question)
    Q_PROPERTY(QList<ApprovalOptionItem> options READ options)
    // The style's raw value ("numbered", "yes-no", ..., "zadi-roride").
    Q_PROPERTY(QString selectionStyle READ selectionStyle)
    Q_PROPERTY(bool hasChoices READ hasChoices)
    Q_PROPERTY(bool isCrewSignal READ isCrewSignal)
    Q_PROPERTY(QString crewSignalKind READ crewSignalKind)
public:
    AwaitingPromptItem() = default;
    explicit AwaitingPromptItem(std::optional<AwaitingPrompt> prompt) : m_prompt(std::move(prompt)) {}

    bool isValid() const { return m_prompt.has_value(); }
    QString id() const;
    QString question() const;
    QList<ApprovalOptionItem> options() const;
    QString selectionStyle() const;
    bool hasChoices() const;
    bool isCrewSignal() const;
    QString crewSignalKind() const;
    const std::optional<AwaitingPrompt> &prompt() const { return m_prompt; }

    bool operator==(const AwaitingPromptItem &) const = default;

private:
    std::optional<AwaitingPrompt> m_prompt;
};

Q_DECLARE_METATYPE(AwaitingPromptItem)
