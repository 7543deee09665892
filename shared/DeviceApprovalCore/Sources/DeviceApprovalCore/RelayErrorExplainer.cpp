/*
 * Turns raw relay error text into a message key, English wording and one suggested action.
 * explain() walks the table from rules() and takes the first rule whose needle occurs in the text,
 * so the order of the table is part of its meaning. allMessages() collects the wordings of the
 * same table by key. fill() is independent of it and puts arguments into a template's
 * placeholders.
 */
#include "RelayErrorExplainer.h"

namespace RelayErrorExplainer {

namespace {
// Shared by three rules, so that their key has one wording.
const QString kSessionExpiredKey = QStringLiteral("relay_error.session_expired");
const QString kSessionExpired = QStringLiteral("Your sign-in has expired. Sign in again.");
} // namespace

// The table is built on the first call and then shared. Needles must be lower case, because
// explain() lowers the text before it searches. Where a text contains two needles, the earlier
// rule wins: "rate_limited: unauthorized" is explained as too many attempts, not as an expired
// sign-in.
const QList<Rule> &rules()
{
    static const QList<Rule> table = {
        {QStringLiteral("unknown_daemon_token"), QStringLiteral("unknown daemon token"),
         {QStringLiteral("relay_error.unknown_daemon_token"),
          QStringLiteral("The Vorlix background service on this computer is not registered with your account. Its saved "
                         "registration was removed or belongs to another account. Register this computer again."),
          RelayErrorAction::RegisterThisMac},
         std::nullopt},
        {QStringLiteral("daemon_token_required"), QStringLiteral("daemon_token_required"),
         {QStringLiteral("relay_error.daemon_not_running"),
          QStringLiteral("The Vorlix background service is not running on this computer, so this list is unavailable. "
                         "Open setup to start it."),
          RelayErrorAction::FinishMacSetup},
         std::nullopt},
        {QStringLiteral("device_not_approved"), QStringLiteral("device_not_approved"),
         {QStringLiteral("relay_error.device_not_approved.registered"),
          QStringLiteral("This computer is not approved for your account yet. It approves itself once its Vorlix daemon is "
                         "connected. Open Devices to check it."),
          RelayErrorAction::OpenDevices},
         Wording{QStringLiteral("relay_error.device_not_approved.unregistered"),
                 QStringLiteral("This computer is not set up for your account yet. Finish setup and it approves itself. "
                                "No phone is needed."),
                 RelayErrorAction::FinishMacSetup}},
        {QStringLiteral("phone_pairing_required"), QStringLiteral("phone_pairing_required"),
         {QStringLiteral("relay_error.pairing_needs_approved_device"),
          QStringLiteral("This account already had a computer, so a new computer must be added from a device you already use. "
                         "Get a pairing code on your other computer under Devices, or scan this computer's QR with your phone."),
          RelayErrorAction::FinishMacSetup},
         std::nullopt},
        {QStringLiteral("mac_requires_local_daemon_vouch"), QStringLiteral("mac_requires_local_daemon_vouch"),
         {QStringLiteral("relay_error.mac_requires_local_daemon_vouch"),
          QStringLiteral("A computer cannot be approved from another device. It approves itself once its own Vorlix daemon "
                         "is registered. Finish setup on that computer."),
          RelayErrorAction::FinishMacSetup},
         std::nullopt},
        {QStringLiteral("approved_device_required"), QStringLiteral("approved_device_required"),
         {QStringLiteral("relay_error.approved_device_required"),
          QStringLiteral("Only an approved device can create a pairing code. Finish setting up this computer first."),
          RelayErrorAction::FinishMacSetup},
         std::nullopt},
        {QStringLiteral("grant_required_for_pairing"), QStringLiteral("grant_required_for_pairing"),
         {QStringLiteral("relay_error.grant_required_for_pairing"),
          QStringLiteral("This device is not allowed to add computers to the account. Add the computer from a device that "
                         "manages this account."),
          RelayErrorAction::OpenDevices},
         std::nullopt},
        {QStringLiteral("rate_limited"), QStringLiteral("rate_limited"),
         {QStringLiteral("relay_error.rate_limited"),
          QStringLiteral("Too many attempts in a short time. Wait a minute, then try again."),
          RelayErrorAction::TryAgain},
         std::nullopt},
        {QStringLiteral("session_expired"), QStringLiteral("session expired"),
         {kSessionExpiredKey, kSessionExpired, RelayErrorAction::SignIn}, std::nullopt},
        {QStringLiteral("not_authenticated"), QStringLiteral("not authenticated"),
         {kSessionExpiredKey, kSessionExpired, RelayErrorAction::SignIn}, std::nullopt},
        {QStringLiteral("unauthorized"), QStringLiteral("unauthorized"),
         {kSessionExpiredKey, kSessionExpired, RelayErrorAction::SignIn}, std::nullopt},
    };
    return table;
}

// Searches anywhere in the text, so "401 Unauthorized" is found by "unauthorized". A text that no
// rule knows gives nothing, and the caller has to show something of its own.
std::optional<RelayErrorExplanation> explain(const QString &errorText, bool thisMacIsRegistered)
{
    const QString lowered = errorText.toLower();
    for (const Rule &rule : rules()) {
        if (!lowered.contains(rule.needle))
            continue;
        // The second wording needs both an unregistered computer and a rule that has one;
        // otherwise the registered wording serves both cases.
        const Wording &w = (!thisMacIsRegistered && rule.unregistered) ? *rule.unregistered : rule.registered;
        return RelayErrorExplanation{rule.code, w.key, w.english, w.action, {}};
    }
    return std::nullopt;
}

// Replaces %@ with the next argument and %2$@ with the second, and turns %% into a single percent
// sign. What cannot be filled stays in the text as written.
QString fill(const QString &templateText, const QStringList &arguments)
{
    // With no arguments the template comes back untouched, so even "%%" keeps both signs.
    if (arguments.isEmpty() || !templateText.contains(QLatin1Char('%')))
        return templateText;
    QString out;
    out.reserve(templateText.size());
    qsizetype next = 0;
    const qsizetype n = templateText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = templateText.at(i);
        // A percent sign at the very end has nothing after it to form a placeholder and is copied.
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar d = templateText.at(i + 1);
        if (d == QLatin1Char('%')) {
            out += QLatin1Char('%');
            // Skips the second sign, so it cannot start a placeholder of its own: "%%@" gives
            // "%@".
            ++i;
            continue;
        }
        if (d == QLatin1Char('@')) {
            if (next < arguments.size()) {
                out += arguments.at(next++);
                ++i;
            } else {
                // The arguments have run out. Only the percent sign is written here and the next
                // pass copies the "@", so the placeholder stays visible.
                out += c;
            }
            continue;
        }
        // Positional: %<digits>$@
        qsizetype j = i + 1;
        while (j < n && templateText.at(j).isDigit())
            ++j;
        // Needs at least one digit followed by "$@". For "%2$@" at i = 0, j stops at 2, the digits
        // are "2", and i moves to 3, the last character used.
        if (j > i + 1 && j + 1 < n && templateText.at(j) == QLatin1Char('$') && templateText.at(j + 1) == QLatin1Char('@')) {
            bool ok = false;
            const qsizetype position = templateText.mid(i + 1, j - i - 1).toLongLong(&ok);
            // Positions count from 1. Zero, a position past the last argument or a number too
            // large to convert falls through, and the text is copied as it stands. The running
            // index is not moved, so "%2$@ %@" with a and b gives "b a".
            if (ok && position >= 1 && position <= arguments.size()) {
                out += arguments.at(position - 1);
                i = j + 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Rules that share a key fall together into one entry, the last one inserted winning, so they must
// have the same English. The eleven rules give ten entries: three share the sign-in key and one
// adds a second wording.
QMap<QString, QString> allMessages()
{
    QMap<QString, QString> messages;
    for (const Rule &rule : rules()) {
        messages.insert(rule.registered.key, rule.registered.english);
        if (rule.unregistered)
            messages.insert(rule.unregistered->key, rule.unregistered->english);
    }
    return messages;
}

} // namespace RelayErrorExplainer
