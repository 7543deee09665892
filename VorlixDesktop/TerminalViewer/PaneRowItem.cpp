/*
 * Converts the stored agent kind to its raw text for views.
 */
#include "PaneRowItem.h"

QString PaneRowItem::agentKind() const { return PaneAgentKinds::rawValue(m_row.agentKind); }
