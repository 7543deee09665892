/*
 * Turns crash report files and hang samples into JSON records, and writes each record to a queue
 * folder as a file of its own. For a crash, a folder scan yields references to matching reports,
 * oldest first; building the record reads the file again, so it can still come back empty if the
 * file has gone or changed. For a hang, the text of a stack sample is reduced to a few main-thread
 * frames. Both paths replace home folders before text enters the record. Unusable input gives an
 * empty result or a placeholder, while a failed write throws CrashQueueError.
 */
#include "CrashReportCore.h"

#include <Platform/OutsideFileReader.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QSysInfo>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <pwd.h>
#include <unistd.h>

namespace CrashReportCore {

namespace {

// Stands between image and symbol in a rendered frame, as in VorlixDesktop`main. The search for
// app frames in a sample compares prefixes that include it.
constexpr QChar kGrave(u'`');
// Counted in characters as a reader sees them, not in bytes, and applied before home folders are
// replaced, so the stored text can have a different length.
constexpr int kMaxStackCharacters = 4000;
// A crash report is tens of kilobytes; a file far larger is not one.
constexpr int64_t kMaxReportBytes = 16 * 1024 * 1024;
// This many frames of the crashed thread are listed whatever image they belong to; after them only
// app frames are.
constexpr int kTopFrames = 10;
// A limit per thread. An app frame deeper than this is never rendered and so cannot be listed.
constexpr int kMaxRenderedFrames = 200;
// The number of innermost frames taken from a sample. The result can hold one more when an app
// frame lies further out.
constexpr int kLeafFrames = 5;

// One rendered line, with a mark that says whether the frame's image has the name of the crashed
// process.
struct StackFrame {
    QString text;
    bool isAppFrame = false;
};

// The callers pass elements of arrays without checking them. A value that is not an object has no
// fields here, so an odd element in a report is not an error.
std::optional<QString> stringField(const nlohmann::json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    JsonReader reader(object, JsonReader::Mode::Lenient);
    return reader.optionalString(key);
}

// Returns a pointer that callers go on using after the local reader is gone. It stays usable only
// while the JSON passed in is alive and unchanged.
const nlohmann::json *objectField(const nlohmann::json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    JsonReader reader(object, JsonReader::Mode::Lenient);
    return reader.optionalObject(key);
}

const nlohmann::json *arrayField(const nlohmann::json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    JsonReader reader(object, JsonReader::Mode::Lenient);
    return reader.optionalArray(key);
}

std::optional<int64_t> intField(const nlohmann::json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    JsonReader reader(object, JsonReader::Mode::Lenient);
    return reader.optionalInt(key);
}

// Gives the digits without the 0x prefix, which the caller adds: 4096 becomes 1000. A string is
// passed on as it is, and other values are written as JSON text.
QString offsetText(const nlohmann::json &offset)
{
    if (offset.is_number_integer()) {
        // Unsigned values have a branch of their own, since one above the signed 64-bit range
        // would turn negative if read as int64_t.
        if (offset.is_number_unsigned())
            return QString::number(offset.get<uint64_t>(), 16);
        const int64_t value = offset.get<int64_t>();
        // The sign is written separately, so -26 becomes -1a. Subtracting as unsigned also works
        // for the lowest int64_t, whose negation would overflow.
        return value < 0 ? QStringLiteral("-") + QString::number(uint64_t(0) - uint64_t(value), 16)
                         : QString::number(value, 16);
    }
    if (offset.is_string())
        return JsonReader::toQString(offset);
    // Invalid UTF-8 is replaced, because dump() would otherwise throw on it.
    return QString::fromStdString(offset.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

StackFrame renderFrame(const nlohmann::json &frame, const nlohmann::json &images, const QString &processName)
{
    QString image = QStringLiteral("?");
    // The index comes from the file, so both ends of its range are tested before it is used.
    // Otherwise the image stays "?".
    if (const auto index = intField(frame, "imageIndex");
        index && *index >= 0 && images.is_array() && uint64_t(*index) < images.size()) {
        if (const auto name = stringField(images[size_t(*index)], "name"))
            image = *name;
    }

    QString symbol;
    if (const auto named = stringField(frame, "symbol")) {
        // A symbol name is preferred; the offset is only used without one. An offset of null
        // counts as missing and gives "0x?".
        symbol = *named;
    } else if (frame.is_object() && frame.contains("imageOffset") && !frame["imageOffset"].is_null()) {
        symbol = QStringLiteral("0x") + offsetText(frame["imageOffset"]);
    } else {
        symbol = QStringLiteral("0x?");
    }

    QString location;
    const QString file = stringField(frame, "sourceFile").value_or(QString()).trimmed();
    std::optional<int64_t> line;
    if (frame.is_object()) {
        auto it = frame.find("sourceLine");
        if (it != frame.end() && it->is_number()) {
            const double value = it->get<double>();
            // The line number may be stored as a fraction, which is cut off: 42.7 becomes 42. The
            // bound lies below the int64_t maximum of about 9.22e18, because converting a larger
            // double would be undefined.
            if (std::isfinite(value) && std::fabs(value) < 9e18)
                line = int64_t(value);
        }
    }
    // The location needs both a file and a positive line. Names with an angle bracket, such as
    // <compiler-generated>, name no real file and are left out.
    if (!file.isEmpty() && !file.contains(QLatin1Char('<')) && line && *line > 0)
        location = QStringLiteral(" (") + file + QLatin1Char(':') + QString::number(*line) + QLatin1Char(')');

    StackFrame out;
    out.text = QStringLiteral("    at ") + image + kGrave + symbol + location;
    // Without the first test, an empty process name would match a frame whose image name is empty
    // too.
    out.isAppFrame = !processName.isEmpty() && processName == image;
    return out;
}

// Accepts a null thread, which is what the caller has when a report lists no threads, and returns
// no frames for it.
std::vector<StackFrame> framesIn(const nlohmann::json *thread, const nlohmann::json &images,
                                 const QString &processName)
{
    std::vector<StackFrame> out;
    if (!thread)
        return out;
    const nlohmann::json *frames = arrayField(*thread, "frames");
    if (!frames)
        return out;
    for (const auto &frame : *frames) {
        if (int(out.size()) >= kMaxRenderedFrames)
            break;
        out.push_back(renderFrame(frame, images, processName));
    }
    return out;
}

// Cuts at grapheme boundaries, so neither a surrogate pair nor a letter with its combining marks
// is split.
QString firstCharacters(const QString &text, int count)
{
    if (text.size() <= count)
        return text;  // never more characters than code units
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype position = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        // The text ended before the count was reached: it has more code units than the limit but
        // no more characters, so it stays whole.
        if (next < 0)
            return text;
        position = next;
        ++seen;
    }
    return text.left(position);
}

// Keeps only the characters a frame text may hold, then trims spaces and tabs.
QString cleanFrameText(const QString &text)
{
    static const QString allowed = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.$:+-[] ");
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Other characters are dropped and not replaced, so foo(int) becomes fooint. The grave
        // accent is dropped too, which leaves the separator added later as the only one in a
        // sample frame.
        if (c.unicode() < 0x80 && allowed.contains(c))
            out.append(c);
    }
    qsizetype begin = 0;
    qsizetype end = out.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(out.at(begin)))
        ++begin;
    while (end > begin && blank(out.at(end - 1)))
        --end;
    return out.mid(begin, end - begin);
}

// Reads one line of a sample's call tree. From "  + ! 2048 main  (in MyApp) + 12" it keeps main
// and MyApp and returns MyApp`main. The tree marks, the sample count and whatever follows the
// image are not taken over.
std::optional<QString> sanitizeSampleFrame(const QString &line)
{
    static const QRegularExpression frameLine(
        QStringLiteral(R"(^\s*(?:[+!|:]\s*)*\d+\s+(.+?)\s+\(in ([^)]+)\))"));
    const QRegularExpressionMatch match = frameLine.match(line);
    if (!match.hasMatch() || match.capturedStart(1) < 0 || match.capturedStart(2) < 0)
        return std::nullopt;
    const QString symbol = cleanFrameText(match.captured(1));
    const QString image = cleanFrameText(match.captured(2));
    if (symbol.isEmpty() || image.isEmpty())
        return std::nullopt;
    return image.left(80) + kGrave + symbol.left(160);
}

// Collects the home from the environment and the one from the user database, because HOME can
// point elsewhere while paths in a report use the account's own folder.
QStringList homeFolders()
{
    QStringList homes;
    const QString fromEnvironment = QDir::homePath();
    homes << fromEnvironment;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() returns -1 when the system states no size, hence the fixed fallback.
    QByteArray buffer(size > 0 ? int(size) : 16384, '\0');
    passwd entry{};
    passwd *found = nullptr;
    // getpwuid_r() also returns 0 when there is no entry for the user. Only the found pointer
    // tells the two apart.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), size_t(buffer.size()), &found) == 0 && found
        && found->pw_dir)
        homes << QString::fromLocal8Bit(found->pw_dir);
    QStringList usable;
    for (const QString &home : homes) {
        // The cleaned form is used only for the comparison, so that a spelling such as "/." is
        // recognised as the root. The home is kept as spelled, since that is the text to be
        // searched for.
        const QString clean = QDir::cleanPath(home);
        // The root folder is nobody's home to hide; replacing "/" would mangle every path.
        if (!home.isEmpty() && clean != QLatin1String("/") && !usable.contains(home))
            usable << home;
    }
    // Longest first, so a home inside another is replaced whole.
    std::sort(usable.begin(), usable.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return usable;
}

} // namespace

// A report is a one-line JSON header followed by a JSON body. The pair holds them in that order,
// and both must be objects or the file is refused.
std::optional<std::pair<nlohmann::json, nlohmann::json>> parseIPS(const QString &path)
{
    // Another program's report: a regular file of a sensible size, or none.
    const OutsideFileReader::Result read = OutsideFileReader::readNow(path, kMaxReportBytes);
    if (!read.ok())
        return std::nullopt;
    const QByteArray &data = read.bytes;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoded text itself is not used; decoding serves to refuse a file with invalid UTF-8
    // before its bytes are parsed.
    [[maybe_unused]] const QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    const qsizetype newline = data.indexOf('\n');
    if (newline < 0)
        return std::nullopt;
    auto header = JsonReader::parseObject(data.left(newline));
    if (!header)
        return std::nullopt;
    auto body = JsonReader::parseObject(data.mid(newline + 1));
    if (!body)
        return std::nullopt;
    return std::make_pair(std::move(*header), std::move(*body));
}

// Applies the cheap tests on name and time first and parses only what is left, since the process
// name is inside the file. An unreadable folder gives an empty list, the same as a folder without
// matches.
std::vector<DiagnosticReportRef> scanForNewIPSFiles(const QString &directory, const QSet<QString> &processNames,
                                                    const std::optional<QDateTime> &since)
{
    std::vector<DiagnosticReportRef> found;
    QDir dir(directory);
    if (!dir.exists() || !dir.isReadable())
        return found;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : names) {
        if (!name.endsWith(QLatin1String(".ips"), Qt::CaseSensitive))
            continue;
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        const QDateTime modified = info.lastModified().toUTC();
        // The file can disappear between the listing and this look at it.
        if (!info.exists() || !modified.isValid())
            continue;
        // Strictly later: a file modified exactly at the given time is left out, so passing the
        // time of the last report seen does not return that report again.
        if (since && !(modified > *since))
            continue;
        const auto parsed = parseIPS(path);
        if (!parsed)
            continue;
        // The header's name comes first and app_name is the fallback. With neither, the name is
        // empty and the file only matches if the caller asked for an empty name.
        const QString processName = stringField(parsed->first, "name")
                                        .value_or(stringField(parsed->first, "app_name").value_or(QString()));
        if (!processNames.contains(processName))
            continue;
        found.push_back(DiagnosticReportRef{path, processName, modified});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const DiagnosticReportRef &a, const DiagnosticReportRef &b) { return a.timestamp < b.timestamp; });
    return found;
}

// Lists the first ten frames of the crashed thread, then its deeper app frames under a heading,
// then the app frames of one more thread. With 30 frames and app frames at 3 and 15, frames 0 to 9
// are listed in full and 15 follows under the heading.
QStringList buildFrameLines(const nlohmann::json &body, const QString &processName)
{
    // Static, so the references below have something lasting to refer to when a field is missing.
    static const nlohmann::json kEmptyArray = nlohmann::json::array();
    const nlohmann::json *imagesField = arrayField(body, "usedImages");
    const nlohmann::json &images = imagesField ? *imagesField : kEmptyArray;
    const nlohmann::json *threadsField = arrayField(body, "threads");
    const nlohmann::json &threads = threadsField ? *threadsField : kEmptyArray;
    std::optional<int64_t> faulting = intField(body, "faultingThread");
    // A negative index is treated as a missing one, so the search for a marked thread takes over.
    if (faulting && *faulting < 0)
        faulting.reset();

    const nlohmann::json *crashed = nullptr;
    // An index inside the list decides. Otherwise the first thread marked as triggered is taken,
    // and failing that the first thread of all.
    if (faulting && uint64_t(*faulting) < threads.size()) {
        crashed = &threads[size_t(*faulting)];
    } else {
        for (const auto &thread : threads) {
            if (thread.is_object()) {
                auto it = thread.find("triggered");
                if (it != thread.end() && it->is_boolean() && it->get<bool>()) {
                    crashed = &thread;
                    break;
                }
            }
        }
        if (!crashed && !threads.empty())
            crashed = &threads[0];
    }

    QStringList lines;
    const std::vector<StackFrame> crashedFrames = framesIn(crashed, images, processName);
    for (size_t i = 0; i < crashedFrames.size() && i < size_t(kTopFrames); ++i)
        lines << crashedFrames[i].text;
    QStringList laterAppFrames;
    for (size_t i = kTopFrames; i < crashedFrames.size(); ++i) {
        if (crashedFrames[i].isAppFrame)
            laterAppFrames << crashedFrames[i].text;
    }
    if (!laterAppFrames.isEmpty()) {
        lines << QStringLiteral("    -- app frames --");
        lines << laterAppFrames;
    }

    for (size_t index = 0; index < threads.size(); ++index) {
        if (faulting && uint64_t(*faulting) == index)
            continue;
        QStringList appFrames;
        for (const StackFrame &frame : framesIn(&threads[index], images, processName)) {
            if (frame.isAppFrame)
                appFrames << frame.text;
        }
        if (appFrames.isEmpty())
            continue;
        lines << QStringLiteral("    -- app frames (thread %1) --").arg(index);
        lines << appFrames;
        // One more thread is enough; without this stop a process with many threads would fill the
        // record.
        break;
    }
    return lines;
}

// The user's own homes go first and become "~", so with the home /Users/me the path /Users/me/a
// becomes ~/a. Other users' folders are then caught by the patterns: /Users/other/b becomes
// /Users/<redacted>/b. A second pass leaves the redacted forms as they are, which
// buildHangRecord() depends on.
QString scrubPath(const QString &text)
{
    QString out = text;
    for (const QString &home : homeFolders())
        out.replace(home, QStringLiteral("~"), Qt::CaseSensitive);
    static const QRegularExpression macHomes(QStringLiteral(R"(/Users/[^/\s]+)"));
    static const QRegularExpression linuxHomes(QStringLiteral(R"(/home/[^/\s]+)"));
    out.replace(macHomes, QStringLiteral("/Users/<redacted>"));
    out.replace(linuxHomes, QStringLiteral("/home/<redacted>"));
    return out;
}

std::optional<nlohmann::json> buildCrashRecord(const DiagnosticReportRef &report, const QString &source,
                                               const QString &appVersion)
{
    const auto parsed = parseIPS(report.path);
    if (!parsed)
        return std::nullopt;
    const nlohmann::json &body = parsed->second;
    const nlohmann::json *exception = objectField(body, "exception");
    const nlohmann::json *termination = objectField(body, "termination");

    QString name = QStringLiteral("UnknownCrash");
    // The exception type names the crash, then the termination namespace, then the fixed default.
    if (auto type = exception ? stringField(*exception, "type") : std::nullopt)
        name = *type;
    else if (auto ns = termination ? stringField(*termination, "namespace") : std::nullopt)
        name = *ns;

    QStringList parts;
    // Both parts are optional. With both, the message reads like "signal=SIGSEGV Segmentation
    // fault: 11"; with neither, it is empty and the stack's first line ends after the colon.
    if (auto signal = exception ? stringField(*exception, "signal") : std::nullopt)
        parts << QStringLiteral("signal=") + *signal;
    if (auto indicator = termination ? stringField(*termination, "indicator") : std::nullopt)
        parts << *indicator;
    const QString message = parts.join(QLatin1Char(' '));

    QStringList stackLines;
    stackLines << name + QStringLiteral(": ") + message;
    stackLines << buildFrameLines(body, report.processName);
    // Cut before scrubbing, as the record's size bound is on the raw stack.
    const QString stack = firstCharacters(stackLines.join(QLatin1Char('\n')), kMaxStackCharacters);

    nlohmann::json record = nlohmann::json::object();
    record["source"] = source.toStdString();
    record["app_version"] = appVersion.toStdString();
    record["os_version"] = osVersion().toStdString();
    record["error"] = {
        {"name", name.toStdString()},
        {"message", scrubPath(message).toStdString()},
        {"stack", scrubPath(stack).toStdString()},
    };
    return record;
}

// Walks the sample in three stages: up to the call graph, up to the main thread, then its frames
// until that section ends. The result is never empty, and two different placeholders tell a
// missing sample from one without usable frames.
QStringList sanitizedMainThreadLeafFrames(const std::optional<QString> &sample)
{
    const QString unavailable = QStringLiteral("unknown") + kGrave + QStringLiteral("sample-unavailable");
    if (!sample)
        return {unavailable};

    static const QRegularExpression nextThread(QStringLiteral(R"(^\s*\d+\s+Thread_\d+)"));
    const QStringList lines = sample->split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    bool inCallGraph = false;
    bool inMainThread = false;
    QStringList collected;
    for (const QString &line : lines) {
        if (!inCallGraph) {
            if (line == QLatin1String("Call graph:"))
                inCallGraph = true;
            continue;
        }
        if (!inMainThread) {
            if (line.contains(QLatin1String("com.apple.main-thread")))
                inMainThread = true;
            continue;
        }
        // The heading of the next thread or a blank line ends the main thread's section. Without
        // this stop, frames of other threads would be taken for its own.
        if (nextThread.match(line).hasMatch() || line.trimmed().isEmpty())
            break;
        if (auto frame = sanitizeSampleFrame(line))
            collected << *frame;
    }

    QStringList leaves;
    // A call tree lists callers above the functions they call, so reading backwards gives the
    // innermost frames first.
    for (qsizetype i = collected.size() - 1; i >= 0 && leaves.size() < kLeafFrames; --i)
        leaves << collected.at(i);
    // Looks for the innermost frame of the app's own images and adds it when it lies outside the
    // five leaves. A main thread stuck deep in system code thus still shows which app code led
    // there.
    for (qsizetype i = collected.size() - 1; i >= 0; --i) {
        const QString &frame = collected.at(i);
        if (frame.startsWith(QStringLiteral("VorlixDesktop`")) || frame.startsWith(QStringLiteral("VorlixStatus`"))
            || frame.startsWith(QStringLiteral("vorlix`"))) {
            if (!leaves.contains(frame))
                leaves << frame;
            // Stops at the first app frame found, even when it was already among the leaves, so at
            // most one frame is added.
            break;
        }
    }
    if (leaves.isEmpty())
        return {QStringLiteral("unknown") + kGrave + QStringLiteral("sample-unparseable")};
    return leaves;
}

nlohmann::json buildHangRecord(const std::optional<QString> &sample, const QString &appVersion,
                               const QString &appBuild, qint64 unresponsiveMs)
{
    QStringList leaves = sanitizedMainThreadLeafFrames(sample);
    // Each leaf is scrubbed here because the leaves also go into the record one by one; the scrub
    // of the joined stack below does not reach that list.
    for (QString &leaf : leaves)
        leaf = scrubPath(leaf);
    QStringList stackLines{QStringLiteral("MainThreadHang: unresponsive_ms=") + QString::number(unresponsiveMs)};
    for (const QString &leaf : leaves)
        stackLines << QStringLiteral("    at ") + leaf;

    nlohmann::json leafArray = nlohmann::json::array();
    for (const QString &leaf : leaves)
        leafArray.push_back(leaf.toStdString());

    nlohmann::json record = nlohmann::json::object();
    record["source"] = "app";
    record["app_version"] = appVersion.toStdString();
    record["app_build"] = appBuild.toStdString();
    record["os_version"] = osVersion().toStdString();
    record["ts"] = QDateTime::currentMSecsSinceEpoch();
    record["hang"] = {{"unresponsive_ms", unresponsiveMs}, {"leaf_frames", leafArray}};
    record["error"] = {
        {"name", "MainThreadHang"},
        {"message", "unresponsive_ms=" + std::to_string(unresponsiveMs)},
        {"stack", scrubPath(stackLines.join(QLatin1Char('\n'))).toStdString()},
    };
    return record;
}

// Creates the folder if needed and writes the record under a new name. Folder, serialising and
// file errors all end in CrashQueueError, so callers have one type to catch.
void enqueueCrashRecord(const nlohmann::json &record, const QString &crashDir)
{
    if (!QDir().mkpath(crashDir))
        throw CrashQueueError(QStringLiteral("Could not create the crash queue folder %1").arg(crashDir));
    std::string data;
    try {
        // dump() throws when a string holds invalid UTF-8.
        data = record.dump();
    } catch (const nlohmann::json::exception &error) {
        throw CrashQueueError(QStringLiteral("Could not serialise the crash record: %1")
                                  .arg(QString::fromUtf8(error.what())));
    }
    // The time in milliseconds puts the names in order, and the random part keeps two records of
    // the same millisecond apart. The upper bound is exclusive, so that part has six digits, from
    // 100000 to 999999.
    const QString name = QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('-')
        + QString::number(QRandomGenerator::global()->bounded(100000, 1000000)) + QStringLiteral(".json");
    // QSaveFile writes to a temporary file and renames it in commit(), so a reader of the folder
    // does not meet a half-written record. Leaving through a throw before that discards the
    // temporary file.
    QSaveFile file(QDir(crashDir).filePath(name));
    // Records carry stacks and paths: for the user alone (0600).
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw CrashQueueError(QStringLiteral("Could not create %1: %2").arg(file.fileName(), file.errorString()));
    if (file.write(data.data(), qint64(data.size())) != qint64(data.size()) || !file.commit())
        throw CrashQueueError(QStringLiteral("Could not write %1: %2").arg(file.fileName(), file.errorString()));
}

QString osVersion()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ')
        + QSysInfo::kernelVersion() + QLatin1Char(')');
}

} // namespace CrashReportCore
