/*
 * Turns one member row into the values a QML delegate reads by name. roleNames ties each role
 * number to its name, and rowData works out the value for the role asked. The state pill, context
 * bar and group title come from CrewPageRules, so their wording and thresholds live there, and
 * nothing worked out is kept between calls. A new role needs an entry in the header's enum and in
 * both methods here.
 */
#include "CrewMemberListModel.h"

#include "CrewPageRules.h"

#include <RelayClientCore/TagPoolRegistry.h>
#include <UiKit/BoundedText.h>

CrewMemberListModel::CrewMemberListModel(QObject *parent) : KeyedListModel(parent) {}

QVariant CrewMemberListModel::rowData(const CrewMember &m, int role) const
{
    switch (role) {
    case PaneIdRole: return m.paneId;
    case RoleRole: return m.role;
    case TitleRole: return BoundedText::row(CrewPageRules::groupMemberTitle(m.role));
    case ModelRole: return BoundedText::row(m.model.value_or(QString()));
    case HasModelRole: return m.model.has_value();
    case TaskRole: return BoundedText::row(m.task.value_or(QString()));
    // A task that is set but empty counts as none, while HasModelRole above is true even for an
    // empty model text.
    case HasTaskRole: return m.task && !m.task->isEmpty();
    case TagLabelRole: return m.tag ? TagPoolRegistry::record(*m.tag).label : QString();
    case ShowsPillRole: return CrewPageRules::statePill(m.state, m.statusReason).shown;
    case PillLabelRole: return CrewPageRules::statePill(m.state, m.statusReason).label;
    // The enum goes into the QVariant as a plain int.
    case PillToneRole: return int(CrewPageRules::statePill(m.state, m.statusReason).tone);
    case PillTooltipRole: return CrewPageRules::statePill(m.state, m.statusReason).tooltip;
    case ContextAvailableRole: return CrewPageRules::contextBar(m.contextPct).available;
    case ContextToneRole: return int(CrewPageRules::contextBar(m.contextPct).tone);
    case ContextFigureRole: return CrewPageRules::contextBar(m.contextPct).figure;
    case ContextFillRole: return CrewPageRules::contextBar(m.contextPct).fillWidth;
    case ContextTooltipRole: return CrewPageRules::contextBar(m.contextPct).tooltip;
    // A role outside the enum gives an invalid QVariant.
    default: return {};
    }
}

QHash<int, QByteArray> CrewMemberListModel::roleNames() const
{
    return {{PaneIdRole, "paneId"},
            {RoleRole, "role"},
            {TitleRole, "title"},
            {ModelRole, "model"},
            {HasModelRole, "hasModel"},
            {TaskRole, "task"},
            {HasTaskRole, "hasTask"},
            {TagLabelRole, "tagLabel"},
            {ShowsPillRole, "showsPill"},
            {PillLabelRole, "pillLabel"},
            {PillToneRole, "pillTone"},
            {PillTooltipRole, "pillTooltip"},
            {ContextAvailableRole, "contextAvailable"},
            {ContextToneRole, "contextTone"},
            {ContextFigureRole, "contextFigure"},
            {ContextFillRole, "contextFill"},
            {ContextTooltipRole, "contextTooltip"}};
}
