/*
 * Serves installer steps to views by role, looking up each label's text when it is asked for, so a
 * language change needs no new rows.
 */
#include "InstallerStepModel.h"

#include <Foundation/LanguageManager.h>

InstallerStepModel::InstallerStepModel(QObject *parent) : KeyedListModel(parent) {}

QVariant InstallerStepModel::rowData(const StepStatus &step, int role) const
{
    switch (role) {
    case StepIdRole: return step.id;
    case LabelRole: return LanguageManager::text(step.labelKey);
    case DoneRole: return step.done;
    default: return {};
    }
}

QHash<int, QByteArray> InstallerStepModel::roleNames() const
{
    return {{StepIdRole, "stepId"}, {LabelRole, "label"}, {DoneRole, "done"}};
}

void InstallerStepModel::retranslate()
{
    // Without rows the last index would be row -1, so nothing is emitted then.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {LabelRole});
}
