/*
 * Wraps a copy of a roster row as a value that QML can read. The properties are read-only and have
 * no change signals, so whoever hands out the item must announce a new one, as PaneHeaderState
 * does with rowChanged.
 */
#pragma once

#include <TerminalViewerCore/PaneRow.h>

#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One roster row for views. Optional texts read as empty when absent. The
// texts come from the panes: show them as plain text.
class PaneRowItem {
    Q_GADGET
    QML_VALUE_TYPE(paneRow)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString label READ label)
    Q_PROPERTY(QString fullLabel READ fullLabel)
    Q_PROPERTY(bool isRunning READ isRunning)
    Q_PROPERTY(QString statusCaption READ statusCaption)
    // The raw agent kind ("claude", "codex", …, "shell", "unknown").
    Q_PROPERTY(QString agentKind READ agentKind)
    Q_PROPERTY(QString modelLabel READ modelLabel)
    Q_PROPERTY(QString paneLocation READ paneLocation)
    Q_PROPERTY(QString role READ role)
    Q_PROPERTY(QString crewId READ crewId)
    Q_PROPERTY(bool isTakeoverParked READ isTakeoverParked)
public:
    // Stands for "no row" in PaneHeaderState, whose hasRow tells it apart from a real row with
    // empty texts.
    PaneRowItem() = default;
    explicit PaneRowItem(PaneRow row) : m_row(std::move(row)) {}

    const PaneRow &row() const { return m_row; }
    QString id() const { return m_row.id; }
    QString label() const { return m_row.label; }
    QString fullLabel() const { return m_row.fullLabel; }
    bool isRunning() const { return m_row.isRunning; }
    QString statusCaption() const { return m_row.statusCaption; }
    QString agentKind() const;
    // An absent text and an empty one look alike here; row() keeps the difference.
    QString modelLabel() const { return m_row.modelLabel.value_or(QString()); }
    QString paneLocation() const { return m_row.paneLocation; }
    QString role() const { return m_row.role.value_or(QString()); }
    QString crewId() const { return m_row.crewId.value_or(QString()); }
    bool isTakeoverParked() const { return m_row.isTakeoverParked; }

    // Compares the whole underlying row, including what no property shows.
    bool operator==(const PaneRowItem &) const = default;

private:
    PaneRow m_row;
};

// Lets the item travel in a QVariant.
Q_DECLARE_METATYPE(PaneRowItem)
