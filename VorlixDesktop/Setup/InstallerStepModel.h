#pragma once

#include <EnvProvisionerCore/StepStatus.h>

#include <Foundation/KeyedListModel.h>
#include <QtQml/qqmlregistration.h>

// The installer's five steps as the toolchain dialog lists them: id, label
// in the user's language, done. Rows are keyed by step id.
class InstallerStepModel : public KeyedListModel<StepStatus> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The installer owns its steps.")
public:
    enum Role { StepIdRole = Qt::UserRole + 1, LabelRole, DoneRole };

    explicit InstallerStepModel(QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

    const QList<StepStatus> &steps() const { return rows(); }
    void setSteps(const QList<StepStatus> &steps) { setRows(steps); }
    void retranslate();

protected:
    QString keyOf(const StepStatus &step) const override { return step.id; }
    QVariant rowData(const StepStatus &step, int role) const override;
};
