#pragma once

#include "TerminalFileDropHandler.h"

#include <Panes/AttachmentTransferItem.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class LanguageManager;
class QJSEngine;
class QQmlEngine;

// The texts of the drop overlay and the transfer chip, in the app's language.
// In QML read `LanguageManager.language` in the same binding so the text
// follows a change of language.
class AttachmentTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static AttachmentTexts *create(QQmlEngine *, QJSEngine *) { return new AttachmentTexts; }

    // Where dropped files would go.
    // `destination`: a TerminalFileDropHandler.Destination.
    Q_INVOKABLE QString dropPrompt(int destination, const QString &machineName) const;
    // The chip's label of a transfer; a failure shows `composerError` when there is one.
    Q_INVOKABLE QString transferLabel(const AttachmentTransferItem &transfer, const QString &composerError) const;

    // The chip's symbol: a turning arrow while copying, a check mark, a warning sign.
    Q_INVOKABLE QString transferSymbol(const AttachmentTransferItem &transfer) const;
    Q_INVOKABLE bool isCopying(const AttachmentTransferItem &transfer) const
    {
        return transfer.isValid() && transfer.phase() == AttachmentTransferItem::Phase::Copying;
    }
    Q_INVOKABLE bool isFailed(const AttachmentTransferItem &transfer) const
    {
        return transfer.isValid() && transfer.phase() == AttachmentTransferItem::Phase::Failed;
    }

    // The file dialog's filter of image files.
    Q_INVOKABLE QStringList imageNameFilters() const;

    static QString dropPrompt(const LanguageManager &language, TerminalFileDropHandler::Destination destination,
                              const QString &machineName);
    static QString transferLabel(const LanguageManager &language, const AttachmentTransferItem &transfer,
                                 const QString &composerError);
    // A fraction as a whole percentage, truncated; none unless it is a number.
    static std::optional<int> percent(double fraction);
};
