#pragma once

#include "PaneRowItem.h"

#include <Panes/TerminalViewerModel.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the pane header shows, worked out from its viewer model: the roster
// row of the selected pane (a pane that ended keeps the row it had when last
// listed; none when nothing is selected, which the header shows as "nothing
// selected") and the machine picker's name and symbol (the other machine's
// name while the viewer shows one, else this computer's name). Follows the
// model's changes. Main thread.
class PaneHeaderState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TerminalViewerModel *model READ model WRITE setModel NOTIFY modelChanged)
    // This computer's name, for when the viewer shows this computer.
    Q_PROPERTY(QString localMachineName READ localMachineName WRITE setLocalMachineName NOTIFY machineChanged)
    Q_PROPERTY(bool hasRow READ hasRow NOTIFY rowChanged)
    Q_PROPERTY(PaneRowItem row READ rowItem NOTIFY rowChanged)
    Q_PROPERTY(QString machineName READ machineName NOTIFY machineChanged)
    // A symbol name: "terminal.fill" for this computer, "server.rack" for another.
    Q_PROPERTY(QString machineIcon READ machineIcon NOTIFY machineChanged)
public:
    explicit PaneHeaderState(QObject *parent = nullptr);

    TerminalViewerModel *model() const { return m_model; }
    void setModel(TerminalViewerModel *model);
    const QString &localMachineName() const { return m_localMachineName; }
    void setLocalMachineName(const QString &name);

    const std::optional<PaneRow> &row() const { return m_row; }
    bool hasRow() const { return m_row.has_value(); }
    PaneRowItem rowItem() const { return m_row ? PaneRowItem(*m_row) : PaneRowItem(); }
    QString machineName() const;
    QString machineIcon() const;

Q_SIGNALS:
    void modelChanged();
    void rowChanged();
    void machineChanged();

private:
    void updateRow();

    QPointer<TerminalViewerModel> m_model;
    QString m_localMachineName;
    std::optional<PaneRow> m_row;
};
