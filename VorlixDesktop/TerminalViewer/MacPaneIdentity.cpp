/*
 * Builds the label shown for a pane from its id and a context, and copies ids to the clipboard.
 * displayText() wraps display() for callers that need a plain string, with an empty one for no
 * label.
 */
#include "MacPaneIdentity.h"

#include <QClipboard>
#include <QGuiApplication>

std::optional<QString> MacPaneIdentity::display(const std::optional<QString> &paneId,
                                                const std::optional<QString> &context)
{
    // Missing and blank values are treated alike from here on.
    const QString id = paneId.value_or(QString()).trimmed();
    const QString ctx = context.value_or(QString()).trimmed();
    if (id.isEmpty() && ctx.isEmpty())
        return std::nullopt;
    if (id.isEmpty())
        return ctx;
    if (ctx.isEmpty())
        return id;
    // The id %3 with the context main gives "%3 · main".
    return id + QStringLiteral(" \u00B7 ") + ctx;
}

QString MacPaneIdentity::displayText(const QString &paneId, const QString &context) const
{
    return display(paneId, context).value_or(QString());
}

void MacPaneIdentity::copyPaneId(const QString &paneId) const
{
    // An empty id leaves the clipboard's content as it was.
    if (paneId.isEmpty())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    clipboard->clear();
    clipboard->setText(paneId);
}
