#pragma once

#include <TerminalViewerCore/PendingComposerMessage.h>

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The composed message not yet accepted by its pane, for views; `isValid`
// false when there is none. The text is the user's: show it as plain text.
class PendingComposerMessageItem {
    Q_GADGET
    QML_VALUE_TYPE(pendingComposerMessage)
    Q_PROPERTY(bool isValid READ isValid)
    Q_PROPERTY(QString paneId READ paneId)
    Q_PROPERTY(QString text READ text)
public:
    PendingComposerMessageItem() = default;
    explicit PendingComposerMessageItem(std::optional<PendingComposerMessage> message) : m_message(std::move(message)) {}

    bool isValid() const { return m_message.has_value(); }
    QString paneId() const { return m_message ? m_message->paneId : QString(); }
    QString text() const { return m_message ? m_message->text : QString(); }

    bool operator==(const PendingComposerMessageItem &) const = default;

private:
    std::optional<PendingComposerMessage> m_message;
};

Q_DECLARE_METATYPE(PendingComposerMessageItem)
