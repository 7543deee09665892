#include "InstallerStepModel.h"

#include <Foundation/LanguageManager.h>

InstallerStepModel::InstallerStepModel(QObject *parent) : QAbstractListModel(parent) {}

int InstallerStepModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_steps.size());
}

QVariant InstallerStepModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_steps.size())
        return {};
    const StepStatus &step = m_steps.at(index.row());
    switch (role) {
    case StepIdRole: return step.id;
    case LabelRole: return LanguageManager::shared().L(step.labelKey);
    case DoneRole: return step.done;
    default: return {};
    }
}

QHash<int, QByteArray> InstallerStepModel::roleNames() const
{
    return {{StepIdRole, "stepId"}, {LabelRole, "label"}, {DoneRole, "done"}};
}

void InstallerStepModel::setSteps(const QList<StepStatus> &steps)
{
    if (steps == m_steps)
        return;
    if (steps.size() != m_steps.size()) {
        beginResetModel();
        m_steps = steps;
        endResetModel();
        return;
    }
    m_steps = steps;
    Q_EMIT dataChanged(index(0), index(int(m_steps.size()) - 1));
}

void InstallerStepModel::retranslate()
{
    if (!m_steps.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_steps.size()) - 1), {LabelRole});
}
