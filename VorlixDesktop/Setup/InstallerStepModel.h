#pragma once

#include <EnvProvisionerCore/StepStatus.h>

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The installer's five steps as the toolchain dialog lists them: id, label
// in the user's language, done.
class InstallerStepModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The installer owns its steps.")
public:
    enum Role { StepIdRole = Qt::UserRole + 1, LabelRole, DoneRole };

    explicit InstallerStepModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<StepStatus> &steps() const { return m_steps; }
    void setSteps(const QList<StepStatus> &steps);
    void retranslate();

private:
    QList<StepStatus> m_steps;
};
