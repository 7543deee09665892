#pragma once

#include <TerminalViewerCore/ApprovalOption.h>

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One answer of an awaiting prompt, for views: its position from 1, the text
// shown (outside text: show it as plain text) and its value.
class ApprovalOptionItem {
    Q_GADGET
    QML_VALUE_TYPE(approvalOption)
    Q_PROPERTY(qint64 index READ index)
    Q_PROPERTY(QString label READ label)
    Q_PROPERTY(QString value READ value)
public:
    ApprovalOptionItem() = default;
    explicit ApprovalOptionItem(ApprovalOption option) : m_option(std::move(option)) {}

    qint64 index() const { return m_option.index; }
    QString label() const { return m_option.label; }
    QString value() const { return m_option.value; }
    const ApprovalOption &option() const { return m_option; }

    bool operator==(const ApprovalOptionItem &) const = default;

private:
    ApprovalOption m_option;
};

Q_DECLARE_METATYPE(ApprovalOptionItem)
