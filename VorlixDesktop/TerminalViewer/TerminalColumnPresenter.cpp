/*
 * Derives what the terminal column shows from the viewer model, the image controller and two
 * flags. Nothing derived is cached: each getter computes its value when asked, mostly through
 * TerminalColumnRules, and the changed signal tells the view to ask again. That signal fires for a
 * new input, for a language change and for the signals of the current model and controller, which
 * are connected afresh whenever either object is replaced. User actions go back to the model or
 * out as requests.
 */
#include "TerminalColumnPresenter.h"

#include "ImageAttachmentController.h"
#include "TerminalColumnRules.h"

#include <Foundation/LanguageManager.h>
#include <Panes/TerminalViewerModel.h>

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcColumnDrop, "com.quindarvel.vorlix-status.terminal-drop")
}

TerminalColumnPresenter::TerminalColumnPresenter(QObject *parent) : QObject(parent)
{
    // An input counts as a change of the derived values too, so the setters emit only
    // inputsChanged.
    connect(this, &TerminalColumnPresenter::inputsChanged, this, &TerminalColumnPresenter::changed);
    LanguageManager::follow(this, &TerminalColumnPresenter::changed);
}

void TerminalColumnPresenter::setViewerModel(TerminalViewerModel *model)
{
    if (m_model == model)
        return;
    m_model = model;
    follow();
    Q_EMIT inputsChanged();
}

void TerminalColumnPresenter::setImageController(ImageAttachmentController *controller)
{
    if (m_images == controller)
        return;
    m_images = controller;
    follow();
    Q_EMIT inputsChanged();
}

void TerminalColumnPresenter::setRawMode(bool rawMode)
{
    if (m_rawMode == rawMode)
        return;
    m_rawMode = rawMode;
    Q_EMIT inputsChanged();
}

void TerminalColumnPresenter::setDaemonRunning(bool running)
{
    if (m_daemonRunning == running)
        return;
    m_daemonRunning = running;
    Q_EMIT inputsChanged();
}

// Drops the connections to the former model and controller and connects the current ones. Without
// the first step a replaced object that is still alive would keep triggering updates, and an
// unchanged one would be connected twice.
void TerminalColumnPresenter::follow()
{
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    const auto relay = [this](auto *sender, auto signal) {
        m_connections.append(connect(sender, signal, this, &TerminalColumnPresenter::changed));
    };
    if (m_model) {
        relay(m_model.data(), &TerminalViewerModel::stateChanged);
        relay(m_model.data(), &TerminalViewerModel::selectedPaneIdChanged);
        relay(m_model->answers(), &AwaitingPromptAnswers::visibleAwaitingChanged);
        relay(m_model->composer(), &ComposerSender::composerErrorChanged);
        relay(m_model->attachments(), &AttachmentTransfers::attachmentTransferChanged);
        relay(m_model.data(), &TerminalViewerModel::remoteTargetChanged);
    }
    if (m_images)
        relay(m_images.data(), &ImageAttachmentController::lastErrorChanged);
}

TerminalColumnPresenter::Content TerminalColumnPresenter::content() const
{
    if (!m_model)
        return Content::EmptyState;
    // The cast goes by number, so both Content enums must keep the same values in the same order.
    return Content(int(TerminalColumnRules::content(m_model->state())));
}

ViewerEmptyStateContent TerminalColumnPresenter::emptyState() const
{
    // Without a model the column looks as if it were connecting.
    const ViewerState state = m_model ? m_model->state() : ViewerState::connecting();
    return TerminalColumnRules::emptyState(state, m_daemonRunning).value_or(ViewerEmptyStateContent{});
}

bool TerminalColumnPresenter::useWebTerminal() const
{
    return m_model && TerminalColumnRules::usesLiveTerminal(m_rawMode, m_model->selectedPaneIdText(), m_model->state());
}

QString TerminalColumnPresenter::terminalKey() const
{
    if (!m_model)
        return {};
    const auto daemon = m_model->remoteDaemonId();
    // Pane "p1" gives "local/p1" on this machine and "7/p1" on daemon 7, so equal pane ids on two
    // machines still get different keys.
    return (daemon ? QString::number(*daemon) : QStringLiteral("local")) + QLatin1Char('/') + m_model->selectedPaneIdText();
}

bool TerminalColumnPresenter::showsAwaitingCard() const
{
    return m_model && TerminalColumnRules::showsAwaitingCard(m_model->answers()->visibleAwaitingItem());
}

QString TerminalColumnPresenter::errorPillText() const
{
    return TerminalColumnRules::errorPillText(m_images ? m_images->lastErrorText() : QString(),
                                              m_model ? m_model->composer()->composerErrorText() : QString())
        .value_or(QString());
}

bool TerminalColumnPresenter::showsErrorPill() const
{
    // A transfer in progress or failed takes the pill's place: as long as the model holds one,
    // showsTransferStatus is true instead and the two never show together.
    return m_rawMode && m_model && !m_model->attachments()->attachmentTransfer() && !errorPillText().isEmpty();
}

bool TerminalColumnPresenter::showsTransferStatus() const
{
    return m_rawMode && m_model && m_model->attachments()->attachmentTransfer().has_value();
}

void TerminalColumnPresenter::setFileDropTargeted(bool targeted)
{
    if (m_fileDropTargeted == targeted)
        return;
    m_fileDropTargeted = targeted;
    qCInfo(lcColumnDrop, "VorlixDrop[i]: main-window isFileDropTargeted=%s", targeted ? "true" : "false");
    Q_EMIT fileDropTargetedChanged();
}

void TerminalColumnPresenter::clearErrors()
{
    if (m_model)
        m_model->composer()->clearComposerError();
    if (m_images)
        m_images->clearLastError();
}

void TerminalColumnPresenter::runEmptyStateAction()
{
    // The action is derived again at the click, so it fits the state of that moment.
    switch (emptyState().action) {
    case ViewerEmptyStateContent::Action::None:
        break;
    case ViewerEmptyStateContent::Action::StartDaemon:
        Q_EMIT startDaemonRequested();
        break;
    case ViewerEmptyStateContent::Action::CreateTeam:
        Q_EMIT presentRequested(QStringLiteral("crew-control"));
        break;
    case ViewerEmptyStateContent::Action::SignIn:
        Q_EMIT presentRequested(QStringLiteral("sign-in"));
        break;
    case ViewerEmptyStateContent::Action::RetryRosterFeed:
        if (m_model && m_model->isStarted())
            m_model->restartRosterFeed();
        break;
    }
}
