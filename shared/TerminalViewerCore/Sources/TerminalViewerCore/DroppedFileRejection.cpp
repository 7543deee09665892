/*
 * Turns a rejection into a text key and the values for that text's placeholders. Both switch on
 * the kind, so a kind whose text gains a placeholder needs a matching case in arguments().
 */
#include "DroppedFileRejection.h"

#include "DroppedFileRouting.h"

QString DroppedFileRejection::key() const
{
    // The starting value also covers a kind outside the enumeration, so the key always has a
    // suffix.
    const char *suffix = "send_failed";
    switch (m_kind) {
    case Kind::TooLarge: suffix = "too_large"; break;
    case Kind::DaemonUnavailable: suffix = "daemon_unavailable"; break;
    case Kind::MultipleFiles: suffix = "one_file"; break;
    case Kind::NotLocalFile: suffix = "not_local_file"; break;
    case Kind::FileGone: suffix = "file_gone"; break;
    case Kind::Folder: suffix = "folder"; break;
    case Kind::Unreadable: suffix = "unreadable"; break;
    case Kind::AccessIncomplete: suffix = "access_incomplete"; break;
    case Kind::ImageLoadFailed: suffix = "image_load_failed"; break;
    case Kind::ExceedsUploadLimit: suffix = "exceeds_limit"; break;
    case Kind::NoPaneSelected: suffix = "no_pane"; break;
    case Kind::TransportUnavailable: suffix = "transport_unavailable"; break;
    case Kind::DeliveryFailed: suffix = "delivery_failed"; break;
    case Kind::NotAuthenticated: suffix = "sign_in"; break;
    case Kind::BadResponse: suffix = "bad_response"; break;
    case Kind::SendFailed: suffix = "send_failed"; break;
    case Kind::PaneGone: suffix = "pane_gone"; break;
    }
    return QStringLiteral("macos.terminal_drop.error.") + QLatin1String(suffix);
}

QStringList DroppedFileRejection::arguments(const QLocale &locale) const
{
    switch (m_kind) {
    case Kind::TooLarge:
        // The order matters, as it is that of the placeholders: the file's size first, then the
        // limit.
        return {byteCountText(m_actualBytes, locale), byteCountText(DroppedFileRouting::uploadLimitBytes, locale)};
    case Kind::ExceedsUploadLimit:
        return {byteCountText(DroppedFileRouting::uploadLimitBytes, locale)};
    case Kind::DaemonUnavailable:
        return {m_message};
    default:
        return {};
    }
}

QString DroppedFileRejection::byteCountText(int64_t bytes, const QLocale &locale)
{
    constexpr int64_t kilo = 1024;
    constexpr int64_t mega = kilo * kilo;
    // The unit follows the size: below 1,048,576 bytes no decimals, then one decimal, so 1,572,864
    // bytes read as 1.5 megabytes. From 1,073,741,824 bytes on, formattedDataSize() would switch
    // to gigabytes, so the division is done by hand: 2,147,483,648 bytes give 2,048 MB in an
    // English locale.
    if (bytes < mega)
        return locale.formattedDataSize(bytes, 0, QLocale::DataSizeTraditionalFormat);
    if (bytes < mega * kilo)
        return locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
    // Larger sizes stay in megabytes.
    return locale.toString(double(bytes) / double(mega), 'f', 0) + QStringLiteral(" MB");
}
