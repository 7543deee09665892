/*
 * Turns a drop destination or a transfer's phase into the text or symbol to show. The member
 * overloads that take no language fetch the shared LanguageManager and call the static ones, which
 * work only from their arguments. In the phase and destination switches one case breaks out to the
 * code below, so that code serves Failed or Remote. A copying label may gain a percentage from
 * percent(), which can decline to give one.
 */
#include "AttachmentTexts.h"

#include <Foundation/LanguageManager.h>

#include <QImageReader>

#include <algorithm>
#include <cmath>

QString AttachmentTexts::dropPrompt(int destination, const QString &machineName) const
{
    // The cast does not check the number. A value outside the enum matches no case and ends up
    // with the Remote wording.
    return dropPrompt(LanguageManager::shared(), TerminalFileDropHandler::Destination(destination), machineName);
}

QString AttachmentTexts::transferLabel(const AttachmentTransferItem &transfer, const QString &composerError) const
{
    return transferLabel(LanguageManager::shared(), transfer, composerError);
}

QString AttachmentTexts::dropPrompt(const LanguageManager &language, TerminalFileDropHandler::Destination destination,
                                    const QString &machineName)
{
    using Destination = TerminalFileDropHandler::Destination;
    switch (destination) {
    case Destination::Local:
        return language.L(QStringLiteral("macos.local_upload.drop_prompt"));
    case Destination::Unavailable:
        return language.L(QStringLiteral("macos.terminal_drop.transport_unavailable"));
    case Destination::Remote:
        break;
    }
    // Only Remote gets here. A name that is empty or just white space is replaced by a generic
    // one, so the sentence never has a gap where the machine should be.
    QString name = machineName.trimmed();
    if (name.isEmpty())
        name = language.L(QStringLiteral("macos.terminal_drop.remote_machine"));
    return language.format(QStringLiteral("macos.terminal_drop.release_to_send"), {name});
}

QString AttachmentTexts::transferLabel(const LanguageManager &language, const AttachmentTransferItem &transfer,
                                       const QString &composerError)
{
    switch (transfer.phase()) {
    case AttachmentTransferItem::Phase::Copying: {
        QString label = language.format(transfer.isRemote() ? QStringLiteral("macos.local_upload.uploading_named")
                                                            : QStringLiteral("macos.local_upload.copying_named"),
                                        {transfer.name()});
        // The number is left out when the transfer has no fraction or the fraction is not finite.
        // With 0.425 the label ends in " 42%".
        if (transfer.hasFraction())
            if (const auto whole = percent(transfer.fraction()))
                label += QLatin1Char(' ') + QString::number(*whole) + QLatin1Char('%');
        return label;
    }
    case AttachmentTransferItem::Phase::Attached:
        return language.format(QStringLiteral("macos.local_upload.attached_named"), {transfer.name()});
    case AttachmentTransferItem::Phase::Failed:
        break;
    }
    if (!composerError.isEmpty())
        return composerError;
    return language.format(QStringLiteral("macos.local_upload.failed"), {transfer.name()});
}

QString AttachmentTexts::transferSymbol(const AttachmentTransferItem &transfer) const
{
    switch (transfer.phase()) {
    case AttachmentTransferItem::Phase::Copying:
        return QStringLiteral("arrow.clockwise");
    case AttachmentTransferItem::Phase::Attached:
        return QStringLiteral("checkmark.circle.fill");
    case AttachmentTransferItem::Phase::Failed:
        break;
    }
    return QStringLiteral("exclamationmark.triangle.fill");
}

QStringList AttachmentTexts::imageNameFilters() const
{
    QStringList patterns;
    for (const QByteArray &suffix : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(suffix));
    // Builds one filter in the form Qt's file dialogs parse, a name and then patterns in brackets,
    // such as "Images (*.png *.jpg)". The patterns come from the image formats Qt can read at run
    // time, so they vary with the installed plugins.
    return {LanguageManager::text(QStringLiteral("macos.terminal_drop.image_files")) + QStringLiteral(" (")
            + patterns.join(QLatin1Char(' ')) + QLatin1Char(')')};
}

std::optional<int> AttachmentTexts::percent(double fraction)
{
    // This has to come before the clamp: NaN passes through std::clamp unchanged, and converting
    // it to int is undefined.
    if (!std::isfinite(fraction))
        return std::nullopt;
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    // Truncating keeps 100 for a finished transfer: 0.999 gives 99, and 1.2 is clamped to 1.0 and
    // gives 100.
    return static_cast<int>(std::trunc(clamped * 100.0));
}
