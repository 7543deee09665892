/*
 * Answers the daemon's one-shot requests: a command name is looked up in a static table, and the
 * function found there turns JSON arguments into a CommandOutcome. The usual path is to read the
 * arguments with a JsonReader, check ids and key names before they reach tmux, run tmux through a
 * TmuxClient taken from the context, and report what came of it. Failure has two forms: a failed
 * outcome, and a successful outcome whose data holds "ok": false. What outlives a call, such as
 * sends, window sizes, crews and activity, sits in the DaemonContext that the worker threads
 * share.
 */
#include "CommandHandlers.h"

#include "DaemonContext.h"
#include "DaemonLog.h"
#include "DaemonPaths.h"
#include "PaneRecord.h"
#include "StdText.h"

#include <Platform/AtomicFileWriter.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QUuid>

#include <functional>
#include <map>

using nlohmann::json;

namespace {

// The limit for one image after decoding, 26,214,400 bytes. An image of exactly this size still
// passes, since the check below is a plain "greater than".
constexpr qint64 kMaxImageBytes = 25 * 1024 * 1024;


// The pane id argument, checked before it is used as a tmux target.
std::optional<QString> paneArg(JsonReader &reader, QString *error)
{
    // The reader keeps the first trouble it meets to itself, so the value means nothing until ok()
    // has been asked. On an empty result *error is filled, and callers pass it on unchanged.
    const QString paneId = reader.requiredString("paneId");
    if (!reader.ok()) {
        *error = QStringLiteral("invalid arguments: %1").arg(reader.error());
        return std::nullopt;
    }
    // The id becomes the value of tmux's -t option, which also takes session and window names.
    // Another kind of string is refused here, so that it can not pick a different target.
    if (!TmuxClient::isPaneId(paneId)) {
        *error = QStringLiteral("invalid pane id");
        return std::nullopt;
    }
    return paneId;
}

// Makes a path one word for a POSIX shell. A path of plain characters comes back as it is; one
// with a space or another character outside the pattern is put in single quotes. An empty path
// does not match the pattern and becomes ''.
QString shellQuoted(const QString &path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    if (plain.match(path).hasMatch())
        return path;
    QString quoted = path;
    // Nothing can be escaped inside single quotes, so each quote in the path ends the string, adds
    // an escaped quote and starts a new string: it's.png becomes 'it'\''s.png'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Types text into a pane through a tmux buffer loaded from standard input,
// so the text never stands on a command line (which other local users can
// read in /proc). Text with line breaks goes in as a paste (bracketed, when
// the program asks for it); a single line as plain input, as if typed.
QString typeText(const TmuxClient &tmux, const QString &paneId, const QString &text, bool *pasted)
{
    *pasted = false;
    // Empty text counts as typed without any tmux call, so a send with empty text comes down to
    // its submit key.
    if (text.isEmpty())
        return {};
    const bool multiline = text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    // A fresh name for each call. Calls run on several threads, and with a shared name one could
    // load its text between another's load and paste.
    const QString buffer = QStringLiteral("vorlix-send-") + QUuid::createUuid().toString(QUuid::Id128);
    auto r = tmux.runWithInput({QStringLiteral("load-buffer"), QStringLiteral("-b"), buffer, QStringLiteral("-")},
                               text.toUtf8());
    if (!r.ok)
        return r.error;
    // With -d tmux drops the buffer once it is pasted, so only a failed paste has to clean up
    // after itself.
    QStringList paste{QStringLiteral("paste-buffer"), QStringLiteral("-d")};
    if (multiline)
        paste << QStringLiteral("-p");
    paste << QStringLiteral("-b") << buffer << QStringLiteral("-t") << paneId;
    r = tmux.run(paste);
    if (!r.ok) {
        // The paste did not happen, so the buffer would stay in the tmux server with the text in
        // it. The result of this call is ignored, and the paste's own error is returned.
        tmux.run({QStringLiteral("delete-buffer"), QStringLiteral("-b"), buffer});
        return r.error;
    }
    *pasted = multiline;
    // *pasted becomes true only here, after a multi-line paste has gone through. Callers read it
    // to decide whether to wait before the next key.
    return {};
}

// Returns an empty string on success and tmux's error otherwise. The "--" ends the options, so a
// key that starts with a hyphen is not taken for a flag.
QString pressKey(const TmuxClient &tmux, const QString &paneId, const QString &key)
{
    const auto r = tmux.run({QStringLiteral("send-keys"), QStringLiteral("-t"), paneId, QStringLiteral("--"), key});
    return r.ok ? QString() : r.error;
}

// Called after a tmux command has failed. It looks the pane up once more, so that a pane closed in
// the meantime is reported as such and other failures keep tmux's own words.
QString deliveryError(const TmuxClient &tmux, const QString &paneId, const QString &tmuxError)
{
    if (!tmux.pane(paneId))
        return QStringLiteral("pane not found: %1").arg(paneId);
    return tmuxError;
}

// The time is given in seconds with a fraction: 1500 ms since the epoch would read 1.5.
CommandOutcome ping(DaemonContext &, const json &)
{
    return CommandOutcome::success({{"alive", true}, {"ts", double(QDateTime::currentMSecsSinceEpoch()) / 1000.0}});
}

// This daemon has no relay link of its own: the link it reports is read from
// the relay link file at every request ({"userId", "connected",
// "transportState"}, each optional); without one, or when it does not read,
// no account and no connection.
CommandOutcome relayStatus(DaemonContext &context, const json &)
{
    // The defaults are set first and then replaced one by one, so the reply is complete even
    // without a file. Only "userId" has no default and is left out when unknown.
    json data{{"connected", false}, {"transportState", "disconnected"}, {"daemonSessionId", stdText(context.daemonSessionId())}};
    QFile file(DaemonPaths::relayLinkFile());
    if (file.open(QIODevice::ReadOnly)) {
        // At most 64 KiB is read. An object cut off by that limit does not parse, and the defaults
        // stand.
        if (const auto link = JsonReader::parseObject(file.read(64 * 1024))) {
            JsonReader reader(*link, JsonReader::Mode::Lenient);
            const auto userId = reader.optionalInt("userId");
            const auto connected = reader.optionalBool("connected");
            const auto transport = reader.optionalString("transportState");
            if (userId)
                data["userId"] = *userId;
            if (connected)
                data["connected"] = *connected;
            if (transport)
                data["transportState"] = stdText(*transport);
        }
    }
    // The recorder gets the value that is reported, including the default false. The key is set
    // above and replaced only by another bool, so get<bool>() does not throw.
    context.recorder().relayLinkSeen(data["connected"].get<bool>());
    return CommandOutcome::success(std::move(data));
}

CommandOutcome listPanes(DaemonContext &context, const json &)
{
    QString error;
    auto panes = CommandHandlers::paneList(context, &error);
    if (!panes)
        return CommandOutcome::failure(QStringLiteral("tmux: %1").arg(error));
    return CommandOutcome::success({{"panes", std::move(*panes)}});
}

CommandOutcome capture(DaemonContext &context, const json &args)
{
    JsonReader reader(args);
    QString error;
    auto paneId = paneArg(reader, &error);
    if (!paneId)
        return CommandOutcome::failure(error);
    const TmuxClient tmux = context.tmux();
    // -p prints to the output instead of a buffer, -e keeps colours and attributes as escape
    // sequences, -J joins lines that were wrapped at the pane's edge, and -S -300 starts 300 lines
    // back in the history. No end is given, so the capture runs to the bottom of the visible
    // screen.
    const auto r = tmux.run({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-e"),
                                       QStringLiteral("-J"), QStringLiteral("-S"), QStringLiteral("-300"),
                                       QStringLiteral("-t"), *paneId});
    if (!r.ok)
        return CommandOutcome::failure(deliveryError(tmux, *paneId, r.error));
    // The way through QString turns bytes that are not valid UTF-8 into replacement characters,
    // since a JSON string has to be UTF-8.
    return CommandOutcome::success({{"paneId", stdText(*paneId)}, {"content", QString::fromUtf8(r.output).toStdString()}});
}

// Types text into a pane and then presses a key. Arguments that do not read give a failed outcome;
// a bad key name, a missing pane or a tmux error gives a successful one with "ok": false.
CommandOutcome send(DaemonContext &context, const json &args)
{
    JsonReader reader(args);
    QString error;
    auto paneId = paneArg(reader, &error);
    if (!paneId)
        return CommandOutcome::failure(error);
    const QString text = reader.requiredString("text");
    const auto submitKey = reader.optionalString("submitKey");
    const auto requestId = reader.optionalString("clientRequestId");
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    // Without a submit key the text is submitted with Enter; an empty one types it only.
    const QString key = submitKey.value_or(QStringLiteral("Enter"));
    // Checked before anything is typed, so a bad key name does not leave text standing in the pane
    // without its submit. The empty key is let through because it means "no key".
    if (!key.isEmpty() && !TmuxClient::isKeyName(key))
        return CommandOutcome::success({{"ok", false}, {"error", "invalid submit key"}});

    const TmuxClient tmux = context.tmux();
    // The work is handed over together with the client's request id, or an empty string when there
    // is none, and what run() returns becomes the reply. The lambda holds this call's locals by
    // reference, so it must not be kept after run() returns.
    json result = context.sends().run(requestId.value_or(QString()), [&]() -> json {
        // Looked up first, so that no buffer is loaded for a pane that does not exist.
        if (!tmux.pane(*paneId))
            return {{"ok", false}, {"error", stdText(QStringLiteral("pane not found: %1").arg(*paneId))}};
        bool pasted = false;
        QString failure = typeText(tmux, *paneId, text, &pasted);
        if (failure.isEmpty() && !key.isEmpty()) {
            // Only multi-line text waits: "a\nb" is pasted, given 60 ms and then submitted, while
            // "ls" is followed by its key at once.
            if (pasted)
                QThread::msleep(60);  // let the program take the paste before the key
            failure = pressKey(tmux, *paneId, key);
        }
        // The failure may come from the key alone, after the text has already gone in. "ok": false
        // therefore does not mean that the pane is unchanged.
        if (!failure.isEmpty())
            return {{"ok", false}, {"error", stdText(deliveryError(tmux, *paneId, failure))}};
        return {{"ok", true}};
    });
    return CommandOutcome::success(std::move(result));
}

// Presses one named key without text. Here a bad key name or a tmux error is a failed outcome,
// where send would put it into the data.
CommandOutcome sendKey(DaemonContext &context, const json &args)
{
    JsonReader reader(args);
    QString error;
    auto paneId = paneArg(reader, &error);
    if (!paneId)
        return CommandOutcome::failure(error);
    const QString key = reader.requiredString("key");
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    if (!TmuxClient::isKeyName(key))
        return CommandOutcome::failure(QStringLiteral("invalid key name"));
    const TmuxClient tmux = context.tmux();
    const QString failure = pressKey(tmux, *paneId, key);
    if (!failure.isEmpty())
        return CommandOutcome::failure(deliveryError(tmux, *paneId, failure));
    return CommandOutcome::success({{"ok", true}});
}

// Picks options in an agent's prompt. Choices count from 0 in the request and from 1 on the
// screen, so 0 to 8 become the keys 1 to 9. A single choice is pressed alone; a list is closed
// with Enter.
CommandOutcome answer(DaemonContext &context, const json &args)
{
    JsonReader reader(args);
    QString error;
    auto paneId = paneArg(reader, &error);
    if (!paneId)
        return CommandOutcome::failure(error);
    const auto choice = reader.optionalInt("choice", 0, 8);
    std::vector<int64_t> choices;
    if (const json *list = reader.optionalArray("choices")) {
        for (const json &value : *list) {
            // A float passes when it survives the way to an integer and back: 3.0 does, while 3.5
            // becomes 3 and is refused.
            if (!value.is_number_integer() && !(value.is_number_float() && value.get<double>() == double(int64_t(value.get<double>()))))
                return CommandOutcome::failure(QStringLiteral("invalid arguments: choices must be whole numbers"));
            const auto n = int64_t(value.get<double>());
            // The upper bound keeps the option's number to one digit. Choice 9 would be option 10,
            // which is no single key.
            if (n < 0 || n > 8)
                return CommandOutcome::failure(QStringLiteral("invalid arguments: choice out of range"));
            choices.push_back(n);
        }
    }
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    // An empty list counts as no choice, as otherwise a bare Enter would be sent. When both forms
    // are given, the single choice wins and the list is not used.
    if (!choice && choices.empty())
        return CommandOutcome::failure(QStringLiteral("answer needs a choice"));
    // Options are picked by their number, as the agents' prompts accept it.
    const TmuxClient tmux = context.tmux();
    QString failure;
    if (choice) {
        failure = pressKey(tmux, *paneId, QString::number(*choice + 1));
    } else {
        // The choices [0, 2] press 1, 3 and then Enter. The first key that fails ends the loop;
        // keys pressed before it stay pressed.
        for (int64_t c : choices) {
            failure = pressKey(tmux, *paneId, QString::number(c + 1));
            if (!failure.isEmpty())
                break;
        }
        // Enter confirms the selection, so it is sent only when every option was reached.
        if (failure.isEmpty())
            failure = pressKey(tmux, *paneId, QStringLiteral("Enter"));
    }
    if (!failure.isEmpty())
        return CommandOutcome::failure(deliveryError(tmux, *paneId, failure));
    return CommandOutcome::success({{"ok", true}});
}

// Stores images as files and types their paths into the pane, after the text. All images are
// decoded and checked before the first is written, so a bad third image does not leave two files
// behind.
CommandOutcome sendImage(DaemonContext &context, const json &args)
{
    JsonReader reader(args);
    QString error;
    auto paneId = paneArg(reader, &error);
    if (!paneId)
        return CommandOutcome::failure(error);
    const QString text = reader.requiredString("text");
    struct Image { QByteArray bytes; QString ext; };
    const auto images = reader.requiredList<Image>("images", [](JsonReader &r) -> std::optional<Image> {
        const QString base64 = r.requiredString("base64");
        const QString ext = r.requiredString("ext");
        if (!r.ok())
            return std::nullopt;
        return Image{base64.toLatin1(), ext};
    });
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    if (images.empty())
        return CommandOutcome::success({{"ok", false}, {"error", "no images to send"}});

    // The extension becomes part of a file name, so it has to be one of these words, which also
    // keeps path separators out of it. It is lowered before the test: "PNG" is accepted and stored
    // as "png".
    static const QSet<QString> allowed{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                       QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp"),
                                       QStringLiteral("tiff"), QStringLiteral("heic")};
    std::vector<std::pair<QByteArray, QString>> decoded;
    for (const Image &image : images) {
        const QString ext = image.ext.toLower();
        if (!allowed.contains(ext))
            return CommandOutcome::success({{"ok", false}, {"error", "unsupported image type"}});
        // The default decoding skips characters that are not base64 and would yield damaged bytes;
        // with this option such input is refused. Data that decodes to nothing is refused with the
        // same words.
        auto bytes = QByteArray::fromBase64Encoding(image.bytes, QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes || bytes.decoded.isEmpty())
            return CommandOutcome::success({{"ok", false}, {"error", "image data is not valid base64"}});
        if (bytes.decoded.size() > kMaxImageBytes)
            return CommandOutcome::success({{"ok", false}, {"error", "image is too large"}});
        decoded.emplace_back(std::move(bytes.decoded), ext);
    }
    const TmuxClient tmux = context.tmux();
    // Asked before the folder is made and the files are written, so a request for a closed pane
    // leaves nothing on the disk.
    if (!tmux.pane(*paneId))
        return CommandOutcome::success({{"ok", false}, {"error", stdText(QStringLiteral("pane not found: %1").arg(*paneId))}});

    const QString folder = DaemonPaths::imagesFolder();
    // The modes asked for, 0700 for the folder and 0600 for the files, keep the images readable
    // for the daemon's own user only.
    if (auto made = AtomicFileWriter::ensureFolder(folder, 0700, true); !made)
        return CommandOutcome::success({{"ok", false}, {"error", stdText(made.errorText)}});
    QStringList paths;
    for (const auto &[bytes, ext] : decoded) {
        // A new name for each image, so the same picture sent twice gives two files. The name has
        // only hex digits, hyphens and a dot; if the path needs quoting, that comes from the
        // folder.
        const QString path = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') + ext;
        if (auto written = AtomicFileWriter::write(path, bytes, 0600, 0700); !written)
            return CommandOutcome::success({{"ok", false}, {"error", stdText(written.errorText)}});
        paths << path;
    }
    // The text goes in as written and only the paths are quoted. With the text "look" and two
    // images the pane gets: look /folder/a.png /folder/b.png. Line breaks in the text make the
    // whole of it a paste.
    QStringList words;
    if (!text.isEmpty())
        words << text;
    for (const QString &path : paths)
        words << shellQuoted(path);
    bool pasted = false;
    QString failure = typeText(tmux, *paneId, words.join(QLatin1Char(' ')), &pasted);
    // The same order as in send: the text, a pause after a paste, then the key. Here the key is
    // always Enter.
    if (failure.isEmpty()) {
        if (pasted)
            QThread::msleep(60);
        failure = pressKey(tmux, *paneId, QStringLiteral("Enter"));
    }
    // Built before the failure is looked at, because the files exist by now and the client learns
    // their paths in both cases.
    json pathList = json::array();
    for (const QString &path : paths)
        pathList.push_back(stdText(path));
    if (!failure.isEmpty())
        return CommandOutcome::success({{"ok", false}, {"error", stdText(deliveryError(tmux, *paneId, failure))}, {"paths", pathList}});
    return CommandOutcome::success({{"ok", true}, {"paths", pathList}});
}

// Sets a window to a given width ("manual") or gives its size back ("auto"). The size in the reply
// is read from tmux afterwards and may differ from the width asked for.
CommandOutcome resizeWindow(DaemonContext &context, const json &args)
{
    JsonReader reader(args);
    QString error;
    auto paneId = paneArg(reader, &error);
    if (!paneId)
        return CommandOutcome::failure(error);
    const QString mode = reader.requiredString("mode");
    const auto cols = reader.optionalInt("cols");
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    // Logged before the mode has been checked, so it is cut to 16 characters. A line reads
    // "resize-window %5 manual 120", or ends after the mode when no width came.
    DaemonLog::line(QStringLiteral("resize-window %1 %2%3")
                        .arg(*paneId, mode.left(16), cols ? QLatin1Char(' ') + QString::number(*cols) : QString()));
    const TmuxClient tmux = context.tmux();
    TmuxClient::Result r;
    if (mode == QLatin1String("manual")) {
        if (!cols || *cols < 1 || *cols > 10000)
            return CommandOutcome::success({{"ok", false}, {"error", "cols must be between 1 and 10000"}});
        // Both modes go through the shared windowSizes(), so that holding a width and handing it
        // back are dealt with in one place. Running resize-window directly would bypass it.
        r = context.windowSizes().holdWidth(tmux, *paneId, {QStringLiteral("resize-window"), QStringLiteral("-t"), *paneId,
                                                            QStringLiteral("-x"), QString::number(*cols)});
    } else if (mode == QLatin1String("auto")) {
        r = context.windowSizes().handBack(tmux, *paneId);
    } else {
        return CommandOutcome::failure(QStringLiteral("invalid arguments: mode must be \"manual\" or \"auto\""));
    }
    if (!r.ok)
        return CommandOutcome::success({{"ok", false}, {"error", stdText(deliveryError(tmux, *paneId, r.error))}});
    const auto size = tmux.paneFormat(*paneId, QStringLiteral("#{window_width} #{window_height}"));
    json data{{"ok", true}, {"mode", stdText(mode)}};
    if (size) {
        const QStringList parts = size->split(QLatin1Char(' '));
        // The answer "120 40" gives 120 columns and 40 rows. When tmux does not answer in this
        // form, the reply stays "ok": true without a size, as the resize itself has succeeded.
        if (parts.size() == 2) {
            data["cols"] = parts[0].toLongLong();
            data["rows"] = parts[1].toLongLong();
        }
    }
    return CommandOutcome::success(std::move(data));
}

// Passes an empty window name, as spawnPlainTerminal does when the request names none.
CommandOutcome spawnShell(DaemonContext &context, const json &)
{
    QString error;
    auto paneId = CrewWorkshop::spawnWindow(context.tmux(), {}, &error);
    if (!paneId)
        return CommandOutcome::success({{"ok", false}, {"error", stdText(error)}});
    return CommandOutcome::success({{"ok", true}, {"paneId", stdText(*paneId)}});
}

// The name is free text from the client and is cut to 200 characters before it is handed on.
CommandOutcome spawnPlainTerminal(DaemonContext &context, const json &args)
{
    JsonReader reader(args);
    const QString name = reader.optionalString("windowName").value_or(QString());
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    QString error;
    auto paneId = CrewWorkshop::spawnWindow(context.tmux(), name.left(200), &error);
    if (!paneId)
        return CommandOutcome::success({{"ok", false}, {"error", stdText(error)}});
    return CommandOutcome::success({{"ok", true}, {"paneId", stdText(*paneId)}});
}

// Closes a pane or a whole window. If both ids are given, only the pane is closed; without either
// the request fails.
CommandOutcome kill(DaemonContext &context, const json &args)
{
    JsonReader reader(args);
    const auto paneId = reader.optionalString("paneId");
    const auto windowId = reader.optionalString("windowId");
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    const TmuxClient tmux = context.tmux();
    if (paneId) {
        if (!TmuxClient::isPaneId(*paneId))
            return CommandOutcome::failure(QStringLiteral("invalid pane id"));
        const auto r = tmux.run({QStringLiteral("kill-pane"), QStringLiteral("-t"), *paneId});
        if (!r.ok)
            return CommandOutcome::failure(deliveryError(tmux, *paneId, r.error));
        return CommandOutcome::success({{"killed", stdText(*paneId)}, {"paneId", stdText(*paneId)}});
    }
    if (windowId) {
        if (!TmuxClient::isWindowId(*windowId))
            return CommandOutcome::failure(QStringLiteral("invalid window id"));
        const auto r = tmux.run({QStringLiteral("kill-window"), QStringLiteral("-t"), *windowId});
        // Any tmux error is reported as a missing window. For panes, deliveryError looks again to
        // tell the cases apart; there is no such lookup for windows here.
        if (!r.ok)
            return CommandOutcome::failure(QStringLiteral("window not found: %1").arg(*windowId));
        return CommandOutcome::success({{"killed", stdText(*windowId)}});
    }
    return CommandOutcome::failure(QStringLiteral("kill needs a paneId or a windowId"));
}

// Tells a client how to run tmux itself against the same server: the binary, the socket arguments
// and, for a given pane, its session and window.
CommandOutcome attachInfo(DaemonContext &context, const json &args)
{
    JsonReader reader(args);
    const auto paneId = reader.optionalString("paneId");
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    const TmuxClient tmux = context.tmux();
    json socketArgs = json::array();
    for (const QString &arg : tmux.socketArgs())
        socketArgs.push_back(stdText(arg));
    // "ok" starts as whether a tmux binary is known, and the pane lookup can only turn it to
    // false. The binary and the socket arguments stay in the reply even then.
    json data{{"ok", !tmux.binary().isEmpty()}, {"tmuxBin", stdText(tmux.binary())}, {"socketArgs", socketArgs}};
    if (paneId) {
        const auto pane = tmux.pane(*paneId);
        if (!pane) {
            data["ok"] = false;
        } else {
            data["session"] = stdText(pane->sessionName);
            data["windowId"] = stdText(pane->windowId);
        }
    }
    return CommandOutcome::success(std::move(data));
}

CommandOutcome tmuxSourceList(DaemonContext &context, const json &)
{
    json candidates = json::array();
    for (const TmuxSource::Candidate &candidate : context.tmuxSource().candidates())
        candidates.push_back({{"value", stdText(candidate.value)},
                              {"label", stdText(candidate.label)},
                              {"sessionCount", candidate.sessionCount}});
    return CommandOutcome::success({{"current", stdText(context.tmuxSource().current())}, {"candidates", candidates}});
}

CommandOutcome tmuxSourceSet(DaemonContext &context, const json &args)
{
    JsonReader reader(args);
    const QString value = reader.requiredString("value");
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    // The context makes the choice and reports the source in use afterwards. That value is sent on
    // refusal too, so the client can show what still holds.
    const TmuxSource::Choice choice = context.chooseTmuxSource(value);
    if (!choice.ok)
        return CommandOutcome::success({{"ok", false}, {"current", stdText(choice.current)}, {"error", stdText(choice.error)}});
    return CommandOutcome::success({{"ok", true},
                                    {"current", stdText(choice.current)},
                                    {"applied", stdText(choice.current)},
                                    {"fellBack", choice.fellBack}});
}


// The one list behind both get-agent-config and the crew "models" action, so that the two offer
// the same ids. get-agent-config keeps its order.
const std::vector<std::pair<const char *, const char *>> &agentKinds()
{
    static const std::vector<std::pair<const char *, const char *>> kinds{
        {"claude", "Claude Code"}, {"codex", "Codex"}, {"gemini", "Gemini"}, {"opencode", "OpenCode"}, {"cursor", "Cursor"}};
    return kinds;
}

CommandOutcome getAgentConfig(DaemonContext &, const json &)
{
    json agents = json::array();
    for (const auto &[id, name] : agentKinds())
        agents.push_back({{"id", id}, {"displayName", name}});
    return CommandOutcome::success({{"agents", agents}});
}

// Answers "models" here and hands every other action, with the arguments as they came, to the crew
// workshop.
CommandOutcome crew(DaemonContext &context, const json &args)
{
    JsonReader reader(args);
    const QString action = reader.requiredString("action");
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    if (action != QLatin1String("models")) {
        CommandOutcome outcome = context.crew().crew(action, args);
        // The action is counted only once it has succeeded, so a refused create does not show up
        // as a crew.
        if (action == QLatin1String("create") && outcome.ok)
            context.recorder().crewCreated();
        return outcome;
    }
    // This daemon learns no models; each kind it offers has an empty list.
    json kinds = json::object();
    for (const auto &[id, name] : agentKinds())
        kinds[id] = {{"models", json::array()}, {"aliases", json::object()}};
    return CommandOutcome::success({{"catalog", {{"kinds", kinds}}}});
}

CommandOutcome agentGroup(DaemonContext &context, const json &args)
{
    JsonReader reader(args);
    const QString action = reader.requiredString("action");
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    return context.crew().agentGroup(action, args);
}

CommandOutcome agentGroupRename(DaemonContext &context, const json &args)
{
    return context.crew().renameGroup(args);
}

// The four fields are read only so that a request without them is refused. Their values do not
// enter the answer, which comes from the context alone.
CommandOutcome selfVouch(DaemonContext &context, const json &args)
{
    JsonReader reader(args);
    reader.requiredString("deviceId");
    reader.requiredString("requestId");
    reader.requiredDouble("userId");
    reader.requiredString("deviceName");
    if (!reader.ok())
        return CommandOutcome::invalidArguments(reader.error());
    return CommandOutcome::success({{"approved", context.selfVouchApproves()}});
}

using Handler = std::function<CommandOutcome(DaemonContext &, const json &)>;

// Built on first use, which C++ guards against threads that arrive together, and only read after
// that, so workers need no lock. Commands that ControlConnection takes itself, such as "watch" or
// "cancel", do not get this far; an entry under such a name would not be reached from there.
const std::map<QString, Handler> &handlers()
{
    static const std::map<QString, Handler> table{
        {QStringLiteral("ping"), ping},
        {QStringLiteral("relay-status"), relayStatus},
        {QStringLiteral("list-panes"), listPanes},
        {QStringLiteral("capture"), capture},
        {QStringLiteral("send"), send},
        {QStringLiteral("send-key"), sendKey},
        {QStringLiteral("answer"), answer},
        {QStringLiteral("send-image"), sendImage},
        {QStringLiteral("resize-window"), resizeWindow},
        {QStringLiteral("spawn-shell"), spawnShell},
        {QStringLiteral("spawn-plain-terminal"), spawnPlainTerminal},
        {QStringLiteral("kill"), kill},
        {QStringLiteral("attach-info"), attachInfo},
        {QStringLiteral("tmux-source-list"), tmuxSourceList},
        {QStringLiteral("tmux-source-set"), tmuxSourceSet},
        {QStringLiteral("get-agent-config"), getAgentConfig},
        {QStringLiteral("crew"), crew},
        {QStringLiteral("agent-group"), agentGroup},
        {QStringLiteral("agent-group-rename"), agentGroupRename},
        {QStringLiteral("self-vouch"), selfVouch},
    };
    return table;
}

} // namespace

namespace CommandHandlers {

// Lets the connection refuse an unknown command on its own thread, without starting a worker for
// it.
bool isUnary(const QString &zav) { return handlers().count(zav) > 0; }

// Looks the name up again instead of relying on isUnary having been asked, so an unknown name
// gives an error and not a call through an end iterator.
CommandOutcome handle(DaemonContext &context, const QString &zav, const nlohmann::json &args)
{
    const auto it = handlers().find(zav);
    if (it == handlers().end())
        return CommandOutcome::failure(QStringLiteral("unsupported command"));
    return it->second(context, args);
}

// Joins what tmux lists with the activity, the time of registration and the crew facts of each
// pane. It is more than a query: it also updates the activity tally and the recorder. When the
// listing fails it returns before either is touched, so an error does not look like "no panes".
std::optional<nlohmann::json> paneList(DaemonContext &context, QString *error)
{
    const TmuxClient tmux = context.tmux();
    auto panes = tmux.listPanes(error);
    if (!panes)
        return std::nullopt;
    json list = json::array();
    QSet<QString> ids;
    std::vector<ActivityTally::Pane> seen;
    // Taken once, so that all panes of one list are measured against the same moment.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QHash<QString, CrewWorkshop::PaneFacts> facts = context.crew().paneFacts();
    for (const TmuxPane &pane : *panes) {
        ids.insert(pane.paneId);
        seen.push_back({pane.paneId, PaneRecord::kindOf(pane)});
        // Passed as a function, so a capture is run only if load() asks for it. It takes just the
        // visible screen, without colours or history. It refers to the loop's pane and must not be
        // kept beyond this turn.
        const auto screen = [&tmux, &pane]() -> std::optional<QByteArray> {
            const auto r = tmux.run({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), pane.paneId});
            return r.ok ? std::optional(r.output) : std::nullopt;
        };
        const QString load = context.activity().load(pane, screen, now);
        // A fact of a team's pane holds for the pane that bears the team's id.
        CrewWorkshop::PaneFacts fact = facts.value(pane.paneId);
        // A pane without an entry has an empty fact already. The test is for an entry whose pane
        // id now belongs to another pane: tmux numbers panes afresh when its server restarts, so
        // %3 may come back without the old crew id.
        if (fact.crewId != pane.crewId)
            fact = {};
        list.push_back(PaneRecord::toJson(pane, context.registeredAt(pane.paneId), load, fact.project, fact.task));
    }
    // Handed over after the loop, when the set holds every listed pane. A partial set would make
    // the others look closed.
    context.activity().retain(ids);
    context.recorder().panesSeen(seen);
    return list;
}

} // namespace CommandHandlers
