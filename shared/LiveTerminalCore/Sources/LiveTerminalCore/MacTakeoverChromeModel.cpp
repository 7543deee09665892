/*
 * Keeps the chrome's flags consistent as control is lost, requested and regained, and derives the
 * one face to show from them, a displacement outranking the toast.
 */
#include "MacTakeoverChromeModel.h"

MacTakeoverChromeModel::Face MacTakeoverChromeModel::face() const
{
    if (!displaced)
        return showToast ? Face::Toast : Face::Nothing;
    return dialogDismissed ? Face::LockBar : Face::Dialog;
}

void MacTakeoverChromeModel::displace(TerminalEndReason::DisplacedElsewhere elsewhere)
{
    displaced = elsewhere;
    dialogDismissed = false;
    pending = false;
}

bool MacTakeoverChromeModel::confirmAuthority(const QString &mode)
{
    if (mode != QLatin1String("takeover") && mode != QLatin1String("owned"))
        return false;
    // Must be read before the resets below: a confirmation with no displacement, request or toast
    // before it raises none.
    const bool toast = displaced || pending || showToast;
    displaced.reset();
    dialogDismissed = false;
    pending = false;
    showToast = toast;
    // Each raise, a toast already up included, is due its own hide.
    return toast;
}

void MacTakeoverChromeModel::requestTakeover()
{
    // While displaced, this turns the dialog into the lock bar.
    dialogDismissed = true;
    pending = true;
}
