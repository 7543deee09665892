#pragma once

#include "SetupChecklistDesktopFacts.h"
#include "SetupChecklistRowDescriptor.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <UiKit/Tone.h>

// The desktop checklist's four rows in contract order, as the page draws
// them: title, detail and action in the user's language, the state with its
// symbol and tone. Rebuilt from the facts; texts follow the language.
class SetupChecklistRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The checklist store owns its rows.")
public:
    enum Role {
        RowIdRole = Qt::UserRole + 1,
        TitleRole,
        DetailRole,
        StateRole,     // the state's raw value
        SymbolRole,
        ToneRole,      // muted, accent, ok or warn
        ActionTitleRole,  // "" when the row offers no action in its state
    };

    explicit SetupChecklistRowModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setFacts(const SetupChecklistDesktopFacts &facts);
    // The texts again, in the current language.
    void retranslate();

    // The state of a row; `unknown` for an id the contract has not.
    SetupChecklistState state(const QString &rowId) const;
    // The row's action title key in its state, none when it offers nothing.
    static std::optional<QString> actionTitleKey(SetupChecklistActionKey action, SetupChecklistState state);
    // The row's detail key in its state.
    static QString detailKey(const SetupChecklistRowDescriptor &row, SetupChecklistState state);
    static QString symbol(SetupChecklistState state);
    static Tone::Value tone(SetupChecklistState state);

private:
    SetupChecklistDesktopFacts m_facts = SetupChecklistDesktopFacts::unknown();
};
