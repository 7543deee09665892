/*
 * Presents the contract's rows to QML as a flat list, working out each cell when it is read from
 * the contract table and the stored facts. `setFacts` replaces the facts and `retranslate`
 * announces the change; the same signal serves a change of language, since texts are looked up on
 * each read. The number of rows comes from the contract and not from the facts, so new facts never
 * insert or remove rows. The static helpers map a state to its symbol, tone, detail and action
 * title.
 */
#include "SetupChecklistRowModel.h"

#include "SetupChecklistContract.h"

#include <Foundation/LanguageManager.h>

SetupChecklistRowModel::SetupChecklistRowModel(QObject *parent) : QAbstractListModel(parent) {}

int SetupChecklistRowModel::rowCount(const QModelIndex &parent) const
{
    // A list has no children, so a valid parent must report 0 rows.
    return parent.isValid() ? 0 : int(SetupChecklistContract::rows().size());
}

QVariant SetupChecklistRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SetupChecklistRowDescriptor &row = SetupChecklistContract::rows().at(index.row());
    // Derived on each read, so the roles of a row agree with one another and with `state` for the
    // same facts.
    const SetupChecklistState rowState = SetupChecklistContract::state(m_facts.observation(row.predicateKey));
    switch (role) {
    case RowIdRole: return row.id;
    case TitleRole: return LanguageManager::text(row.titleKey);
    case DetailRole: return LanguageManager::text(detailKey(row, rowState));
    case StateRole: return SetupChecklistStates::rawValue(rowState);
    case SymbolRole: return symbol(rowState);
    case ToneRole: return int(tone(rowState));
    case ActionTitleRole: {
        const std::optional<QString> key = actionTitleKey(row.actionKey, rowState);
        // No action becomes an empty string, so QML gets text in either case.
        return key ? LanguageManager::text(*key) : QString();
    }
    default: return {};
    }
}

QHash<int, QByteArray> SetupChecklistRowModel::roleNames() const
{
    return {{RowIdRole, "rowId"},   {TitleRole, "title"}, {DetailRole, "detail"},           {StateRole, "state"},
            {SymbolRole, "symbol"}, {ToneRole, "tone"},   {ActionTitleRole, "actionTitle"}};
}

void SetupChecklistRowModel::setFacts(const SetupChecklistDesktopFacts &facts)
{
    // Unchanged facts send no signal, which spares the views a needless update.
    if (facts == m_facts)
        return;
    m_facts = facts;
    retranslate();
}

void SetupChecklistRowModel::retranslate()
{
    // Without a list of roles, `dataChanged` means that any role may have changed, which suits
    // both new facts and a new language. The guard keeps an empty table from asking for row -1.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}

SetupChecklistState SetupChecklistRowModel::state(const QString &rowId) const
{
    for (const SetupChecklistRowDescriptor &row : SetupChecklistContract::rows()) {
        if (row.id == rowId)
            return SetupChecklistContract::state(m_facts.observation(row.predicateKey));
    }
    return SetupChecklistState::unknown;
}

std::optional<QString> SetupChecklistRowModel::actionTitleKey(SetupChecklistActionKey action, SetupChecklistState state)
{
    // The remaining states, `actionRequired`, `inProgress`, `waitingExternal` and `error`, offer
    // the action. For example, `openMacRegistration` gives the pair title in `error` and nothing
    // in `complete`.
    if (state == SetupChecklistState::unknown || state == SetupChecklistState::blocked
        || state == SetupChecklistState::complete)
        return std::nullopt;
    switch (action) {
    case SetupChecklistActionKey::openAccountSignIn: return QStringLiteral("setup.action.sign_in");
    // Both keys share one title, and `SetupChecklistStore::perform` opens the same pair dialog for
    // both.
    case SetupChecklistActionKey::openMacAuthorizationRecovery:
    case SetupChecklistActionKey::openMacRegistration: return QStringLiteral("setup.action.pair");
    case SetupChecklistActionKey::openTerminalToolSetup: return QStringLiteral("setup.action.terminal");
    }
    return std::nullopt;
}

QString SetupChecklistRowModel::detailKey(const SetupChecklistRowDescriptor &row, SetupChecklistState state)
{
    // `unknown` is the one state without a shared key, so its text comes from the row's own table,
    // with the error text if the row has no entry.
    if (state == SetupChecklistState::unknown)
        return row.stateDetailKeys.value(state, QStringLiteral("setup.state.error"));
    return SetupChecklistStates::sharedDetailKey(state).value_or(QStringLiteral("setup.state.error"));
}

QString SetupChecklistRowModel::symbol(SetupChecklistState state)
{
    switch (state) {
    case SetupChecklistState::unknown: return QStringLiteral("questionmark.circle");
    case SetupChecklistState::blocked: return QStringLiteral("lock.circle");
    case SetupChecklistState::actionRequired: return QStringLiteral("circle.dashed");
    case SetupChecklistState::inProgress: return QStringLiteral("arrow.triangle.2.circlepath");
    case SetupChecklistState::waitingExternal: return QStringLiteral("hourglass");
    case SetupChecklistState::complete: return QStringLiteral("checkmark.circle.fill");
    case SetupChecklistState::error: return QStringLiteral("exclamationmark.triangle.fill");
    }
    return {};
}

Tone::Value SetupChecklistRowModel::tone(SetupChecklistState state)
{
    switch (state) {
    // Muted covers the states in which the row offers no action yet; accent marks those still
    // under way or waiting on someone.
    case SetupChecklistState::unknown:
    case SetupChecklistState::blocked: return Tone::Muted;
    case SetupChecklistState::actionRequired:
    case SetupChecklistState::inProgress:
    case SetupChecklistState::waitingExternal: return Tone::Accent;
    case SetupChecklistState::complete: return Tone::Ok;
    case SetupChecklistState::error: return Tone::Warn;
    }
    return Tone::Muted;
}
