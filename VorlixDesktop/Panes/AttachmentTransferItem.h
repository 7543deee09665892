/*
 * Wraps an optional transfer record as a read-only value that QML can hold and compare. Each
 * getter reads the wrapped record and falls back to a neutral value when there is none, so a
 * binding can read it without a null check.
 */
#pragma once

#include "AttachmentTransfer.h"

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The transfer a viewer shows, for views; `isValid` false when there is none.
// The name is a file name: show it as plain text.
class AttachmentTransferItem {
    Q_GADGET
    QML_VALUE_TYPE(attachmentTransfer)
    Q_PROPERTY(bool isValid READ isValid)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(bool isRemote READ isRemote)
    Q_PROPERTY(bool hasFraction READ hasFraction)
    Q_PROPERTY(double fraction READ fraction)
    Q_PROPERTY(Phase phase READ phase)
public:
    // Takes its numbers from the record's own enum, so phase() can convert with a plain integer
    // cast. A phase added there needs an entry here too.
    enum class Phase {
        Copying = int(AttachmentTransfer::Phase::Copying),
        Attached = int(AttachmentTransfer::Phase::Attached),
        Failed = int(AttachmentTransfer::Phase::Failed),
    };
    Q_ENUM(Phase)

    AttachmentTransferItem() = default;
    explicit AttachmentTransferItem(std::optional<AttachmentTransfer> transfer) : m_transfer(std::move(transfer)) {}

    bool isValid() const { return m_transfer.has_value(); }
    QString name() const { return m_transfer ? m_transfer->name : QString(); }
    bool isRemote() const { return m_transfer && m_transfer->isRemote; }
    // Tests that a fraction is present, not that it is above zero: a stored 0.0 still gives true.
    bool hasFraction() const { return m_transfer && m_transfer->fraction; }
    double fraction() const { return hasFraction() ? *m_transfer->fraction : 0.0; }
    // Without a record this gives Copying, so read isValid first.
    Phase phase() const { return m_transfer ? Phase(int(m_transfer->phase)) : Phase::Copying; }

    bool operator==(const AttachmentTransferItem &) const = default;

private:
    std::optional<AttachmentTransfer> m_transfer;
};

Q_DECLARE_METATYPE(AttachmentTransferItem)
