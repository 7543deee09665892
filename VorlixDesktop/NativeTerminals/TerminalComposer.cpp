/*
 * Keeps the message draft and sends it, with or without images, through the current target. Draft
 * changes run through writeDraft, which resets the palette's state, ends history browsing unless
 * the text came from history, and refreshes the palette. handleKey picks an action for a key from
 * the current state; submit chooses between an image send, a text send and a plain Enter key.
 * Sending, staging and image loading are coroutines, which check after a wait that the composer
 * still exists before touching it.
 */
#include "TerminalComposer.h"

#include "ComposerKeyRules.h"
#include "ComposerTarget.h"
#include "SlashCommandCatalog.h"

#include <ControlPlaneCore/ImageSending.h>
#include <TerminalViewer/ImageAttachmentController.h>
#include <TerminalViewer/PasteboardRouter.h>
#include <TerminalViewer/PastedImageLoader.h>
#include <TerminalViewerCore/PaneAgentKind.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

TerminalComposer::TerminalComposer(QObject *parent)
    : QObject(parent)
    , m_palette(this)
{
}

TerminalComposer::~TerminalComposer()
{
    if (m_target)
        m_target->unregisterAttachmentInput(m_attachmentToken);
}

void TerminalComposer::setTarget(ComposerTarget *target)
{
    if (m_target == target)
        return;
    // The old target is let go first; otherwise its signals and its attachment callback would
    // still reach this composer.
    if (m_target) {
        disconnect(m_target, nullptr, this, nullptr);
        m_target->unregisterAttachmentInput(m_attachmentToken);
    }
    m_target = target;
    if (target)
        attachTo(target);
    // The draft stays, but what is computed from the target is announced anew. selectedPaneChanged
    // comes last and rebuilds the palette for the new pane's agent, or empties it without a
    // target.
    Q_EMIT targetChanged();
    Q_EMIT canSubmitChanged();
    Q_EMIT canAttachImageChanged();
    Q_EMIT errorTextChanged();
    selectedPaneChanged();
}

void TerminalComposer::attachTo(ComposerTarget *target)
{
    connect(target, &ComposerTarget::selectedPaneChanged, this, &TerminalComposer::selectedPaneChanged);
    connect(target, &ComposerTarget::canSendChanged, this, &TerminalComposer::canSubmitChanged);
    connect(target, &ComposerTarget::canSendChanged, this, &TerminalComposer::canAttachImageChanged);
    connect(target, &ComposerTarget::isSendingChanged, this, &TerminalComposer::canSubmitChanged);
    connect(target, &ComposerTarget::composerErrorChanged, this, &TerminalComposer::errorTextChanged);
    connect(target, &ComposerTarget::attachmentTransferChanged, this, &TerminalComposer::errorTextChanged);
    // The target holds this callback, so it keeps only a weak pointer and answers false once the
    // composer is gone.
    QPointer<TerminalComposer> self(this);
    target->registerAttachmentInput(m_attachmentToken, [self](const QString &text) {
        return self && self->appendAttachmentPath(text);
    });
}

void TerminalComposer::setImageController(ImageAttachmentController *controller)
{
    if (m_images == controller)
        return;
    if (m_images)
        disconnect(m_images, nullptr, this, nullptr);
    m_images = controller;
    if (controller) {
        connect(controller, &ImageAttachmentController::pendingImagesChanged, this, &TerminalComposer::pendingImagesChanged);
        connect(controller, &ImageAttachmentController::pendingImagesChanged, this, &TerminalComposer::canAttachImageChanged);
        connect(controller, &ImageAttachmentController::isSendingChanged, this, &TerminalComposer::canSubmitChanged);
        connect(controller, &ImageAttachmentController::lastErrorChanged, this, &TerminalComposer::errorTextChanged);
    }
    Q_EMIT imageControllerChanged();
    Q_EMIT pendingImagesChanged();
    Q_EMIT canAttachImageChanged();
    Q_EMIT canSubmitChanged();
    Q_EMIT errorTextChanged();
}

int TerminalComposer::pendingImageCount() const
{
    return m_images ? m_images->pendingCount() : 0;
}

bool TerminalComposer::canAttachImage() const
{
    return m_target && m_target->canSend() && pendingImageCount() < maxPendingImages;
}

QString TerminalComposer::errorText() const
{
    // While the target has an attachment transfer no error is shown. Otherwise an image error
    // comes before the target's own.
    if (!m_target || m_target->hasAttachmentTransfer())
        return QString();
    if (m_images && m_images->hasError())
        return m_images->lastErrorText();
    return m_target->composerError();
}

void TerminalComposer::selectedPaneChanged()
{
    endRecall();
    refreshPalette();
}

void TerminalComposer::setDraft(const QString &draft)
{
    writeDraft(draft, false);
}

void TerminalComposer::writeDraft(const QString &draft, bool fromHistory)
{
    if (draft == m_draft)
        return;
    m_draft = draft;
    // A dismissed palette stays hidden only until the draft changes, and the new list starts at
    // its first row.
    m_paletteDismissed = false;
    setPaletteSelection(0);
    // Stepping through history writes drafts too; ending the recall then would lose its place
    // after one step.
    if (!fromHistory)
        endRecall();
    Q_EMIT draftChanged();
    refreshPalette();
}

void TerminalComposer::refreshPalette()
{
    QList<SlashCommand> commands;
    if (!m_paletteDismissed && m_target) {
        const PaneAgentKind kind =
            PaneAgentKinds::fromRaw(m_target->selectedPaneAgentKind()).value_or(PaneAgentKind::Unknown);
        commands = SlashCommandCatalog::matches(m_draft, kind);
    }
    const bool wasShown = paletteShown();
    // Copied before setCommands, which replaces the rows that commands refers to; the comparison
    // below needs the old list.
    const QList<SlashCommand> before = m_palette.commands();
    m_palette.setCommands(commands);
    if (wasShown != paletteShown() || before != commands)
        Q_EMIT paletteChanged();
}

void TerminalComposer::setPaletteSelection(int selection)
{
    if (m_paletteSelection == selection)
        return;
    m_paletteSelection = selection;
    Q_EMIT paletteSelectionChanged();
}

bool TerminalComposer::slashCommandDraft() const
{
    return SlashCommandCatalog::isSlashCommandDraft(m_draft);
}

bool TerminalComposer::canSubmit() const
{
    return m_target && m_target->canSend() && !m_target->isSending() && !(m_images && m_images->isSending());
}

void TerminalComposer::endRecall()
{
    if (!m_recall.isBrowsing())
        return;
    m_recall.end();
    Q_EMIT browsingHistoryChanged();
}

// Returns true when the key was used here and false when the caller should let it through. The
// rules see only a snapshot of the state, and the action they return is carried out below.
bool TerminalComposer::handleKey(int key, int modifiers, bool fieldFocused)
{
    if (!m_target)
        return false;
    ComposerKeyRules::Input input;
    input.key = key;
    input.modifiers = Qt::KeyboardModifiers(modifiers);
    input.fieldFocused = fieldFocused;
    input.paneSelected = !m_target->selectedPaneId().isEmpty();
    input.paletteShown = paletteShown();
    input.draftEmpty = m_draft.isEmpty();
    input.canSend = m_target->canSend();
    const ComposerKeyRules::Action action = ComposerKeyRules::decide(input);
    const int rows = m_palette.count();
    switch (action) {
    case ComposerKeyRules::Action::Pass:
        return false;
    case ComposerKeyRules::Action::PaletteChoose:
        // refreshPalette does not touch the selection, so it can lie past the end: with "/c" and
        // row 2 of Claude's three matches selected, a switch to a Codex pane leaves two rows, and
        // row 1 is chosen.
        choosePaletteRow(std::min(m_paletteSelection, rows - 1));
        return true;
    case ComposerKeyRules::Action::PaletteNext:
        setPaletteSelection((m_paletteSelection + 1) % rows);
        return true;
    case ComposerKeyRules::Action::PalettePrevious:
        // Adding rows keeps the left side from going negative: from row 0 of 7 this gives 6, where
        // -1 % 7 would be -1. Both moves need at least one row.
        setPaletteSelection((m_paletteSelection - 1 + rows) % rows);
        return true;
    case ComposerKeyRules::Action::PaletteDismiss:
        dismissPalette();
        return true;
    case ComposerKeyRules::Action::HistoryOlder:
        stepHistory(true);
        return true;
    case ComposerKeyRules::Action::HistoryNewer:
        stepHistory(false);
        return true;
    default:
        sendNavKey(ComposerKeyRules::keyName(action));
        return true;
    }
}

void TerminalComposer::returnPressed(bool inputMethodComposing)
{
    // While an input method is composing, Return belongs to it and must not send the unfinished
    // draft.
    if (!inputMethodComposing)
        submit();
}

void TerminalComposer::submit()
{
    // A shown palette blocks sending, so a half-typed command does not go out.
    if (paletteShown() || !canSubmit())
        return;
    endRecall();
    if (pendingImageCount() > 0) {
        // Images go with the draft as typed, blank or not.
        const QString paneId = m_target->selectedPaneId();
        if (!paneId.isEmpty())
            sendWithImages(m_draft, paneId);
        return;
    }
    if (!hasDraftText()) {
        sendNavKey(QStringLiteral("Enter"));
        return;
    }
    sendText(m_draft, m_target->selectedPaneId());
}

// Text and pane id are taken by value, because the caller's strings may change or go during the
// wait. The message is thus recorded for the pane it was sent to, even if another is selected by
// then.
QCoro::Task<> TerminalComposer::sendWithImages(QString text, QString paneId)
{
    QPointer<TerminalComposer> self(this);
    QPointer<ImageAttachmentController> images = m_images;
    QPointer<ComposerTarget> target = m_target;
    // The sender lives as long as this send, whatever the viewer does meanwhile.
    const std::shared_ptr<ImageSending> sender = target->imageSender();
    const bool sent = co_await images->send(paneId, text, sender.get());
    if (!self || !sent)
        co_return;
    if (target)
        target->recordSentMessage(paneId, text);
    setDraft(QString());
    Q_EMIT focusRequested();
}

QCoro::Task<> TerminalComposer::sendText(QString text, QString paneId)
{
    QPointer<TerminalComposer> self(this);
    QPointer<ComposerTarget> target = m_target;
    const bool accepted = co_await target->sendComposed(text);
    if (!self || !accepted)
        co_return;
    // The target may be gone after the wait, and without a pane there is no history to record in;
    // the draft is cleared either way.
    if (target && !paneId.isEmpty())
        target->recordSentMessage(paneId, text);
    setDraft(QString());
    Q_EMIT focusRequested();
}

void TerminalComposer::choosePaletteRow(int row)
{
    if (row < 0 || row >= m_palette.count())
        return;
    // The trailing space ends the matching, so choosing compact gives "/compact " and empties the
    // palette; nothing is sent yet.
    setDraft(QLatin1Char('/') + m_palette.commands().at(row).name + QLatin1Char(' '));
    Q_EMIT focusRequested();
}

void TerminalComposer::dismissPalette()
{
    m_paletteDismissed = true;
    refreshPalette();
}

void TerminalComposer::stepHistory(bool older)
{
    if (!m_target || m_target->selectedPaneId().isEmpty())
        return;
    const QStringList history = m_target->sentHistory(m_target->selectedPaneId());
    const bool wasBrowsing = m_recall.isBrowsing();
    const std::optional<QString> shown = m_recall.step(
        older ? ComposerHistoryRecall::Direction::Older : ComposerHistoryRecall::Direction::Newer, history, m_draft);
    // Marked as coming from history, so writeDraft does not end the browsing that step has just
    // moved along.
    if (shown)
        writeDraft(*shown, true);
    if (wasBrowsing != m_recall.isBrowsing())
        Q_EMIT browsingHistoryChanged();
}

int TerminalComposer::discardLine(int caret)
{
    const ComposerKeyRules::LineDiscard result = ComposerKeyRules::lineDiscardResult(m_draft, caret);
    // The draft goes first, so the caret position that follows refers to the new text.
    setDraft(result.text);
    Q_EMIT caretRequested(result.caret);
    return result.caret;
}

void TerminalComposer::clearDraft()
{
    setDraft(QString());
}

void TerminalComposer::pasteText(const QString &text)
{
    if (text.isEmpty())
        return;
    // Added at the end, whatever the caret position, and with no space put before it, unlike
    // attachment paths.
    setDraft(m_draft + text);
    Q_EMIT focusRequested();
}

void TerminalComposer::pasteFromClipboard()
{
    if (const QClipboard *clipboard = QGuiApplication::clipboard())
        paste(clipboard->mimeData());
}

void TerminalComposer::paste(const QMimeData *mime)
{
    const PasteboardRouter::Content content = PasteboardRouter::classify(mime);
    const bool otherMachine = m_target && m_target->targetsOtherMachine();
    // For a pane on this machine, files and images are staged and the resulting text joins the
    // draft. For one on another machine, images go to the image controller and files are not
    // staged.
    switch (content.kind) {
    case PasteboardRouter::Content::Kind::Empty:
        return;
    case PasteboardRouter::Content::Kind::Text:
        pasteText(content.text);
        return;
    case PasteboardRouter::Content::Kind::Files:
        if (!otherMachine)
            stageAndAppend(content.urls, {});
        break;
    case PasteboardRouter::Content::Kind::Image:
        if (!otherMachine)
            stageAndAppend({}, content.images);
        else if (m_images)
            PasteboardRouter::route(content, *m_images);
        break;
    }
    Q_EMIT focusRequested();
}

void TerminalComposer::attachPickedImages(const QList<QUrl> &files)
{
    if (!m_target || files.isEmpty())
        return;
    if (m_target->targetsOtherMachine())
        loadPickedImages(files);
    else
        stageAndAppend(files, {});
}

QCoro::Task<> TerminalComposer::loadPickedImages(QList<QUrl> files)
{
    QPointer<TerminalComposer> self(this);
    for (const QUrl &file : files) {
        const std::optional<QImage> image = co_await PastedImageLoader::loadImage(file);
        if (!self)
            co_return;
        if (!image || !m_images)
            continue;
        // Checked again for each file, since the count may change while one loads. A file that
        // gives no image is skipped, and the limit ends the loop.
        if (m_images->pendingCount() >= maxPendingImages)
            break;
        m_images->addImage(*image);
    }
}

QCoro::Task<> TerminalComposer::stageAndAppend(QList<QUrl> files, QList<QImage> images)
{
    QPointer<TerminalComposer> self(this);
    QPointer<ComposerTarget> target = m_target;
    if (!target)
        co_return;
    const QString quoted = co_await target->stageForPane(std::move(files), std::move(images));
    if (!self || quoted.isEmpty())
        co_return;
    appendAttachmentPath(quoted);
}

bool TerminalComposer::appendAttachmentPath(const QString &path)
{
    QString draft = m_draft;
    // A draft "see" and a path "'a.png'" give "see 'a.png'"; an empty draft or one that ends in a
    // space gets no extra space.
    if (!draft.isEmpty() && !draft.endsWith(QLatin1Char(' ')))
        draft += QLatin1Char(' ');
    setDraft(draft + path);
    Q_EMIT focusRequested();
    return true;
}

void TerminalComposer::sendNavKey(const QString &keyName)
{
    // This check is enough for sendKey: a QCoro task runs at once up to its first wait, so the
    // target cannot go in between. An empty name sends nothing.
    if (m_target && !keyName.isEmpty())
        sendKey(keyName);
}

QCoro::Task<> TerminalComposer::sendKey(QString keyName)
{
    QPointer<ComposerTarget> target = m_target;
    co_await target->sendNavKey(keyName);
}

void TerminalComposer::retryPending()
{
    if (m_target)
        retry();
}

QCoro::Task<> TerminalComposer::retry()
{
    QPointer<ComposerTarget> target = m_target;
    co_await target->retryPendingComposed();
}
