/*
 * Turns a fatal signal into a small report file before the process ends. install() does the
 * preparation: it creates the folder, allocates one Storage block, warms up backtrace() and
 * registers the handler on an alternate stack. The handler keeps its large buffers in that block:
 * it captures frames, matches them to memory mappings, builds the JSON text and the file names,
 * writes a temporary file and renames it. It then raises the signal again. A null g_storage makes
 * it skip the report, so the pointer is set before the handlers are registered.
 */
#include "FatalSignalRecorder.h"

#include "CrashReportManager.h"
#include "SignalSafeWrite.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <ExitReasonCore/SignalSafeText.h>
#include <Platform/AtomicFileWriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

namespace FatalSignalRecorder {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kMaxFrames = 128;
constexpr int kMaxImages = 64;
constexpr std::ptrdiff_t kImagePathCapacity = 512;
constexpr std::ptrdiff_t kReportCapacity = 64 * 1024;
constexpr std::ptrdiff_t kPathCapacity = 4096;
// Room for a path of 4096 bytes plus the address, permission and inode fields before it on a maps
// line.
constexpr std::ptrdiff_t kLineCapacity = 4096 + 256;
constexpr size_t kAlternateStackSize = 64 * 1024;

// Everything the handler touches is allocated here, at installation.
struct Storage {
    char folder[kPathCapacity];
    char processName[256];
    char reportPath[kPathCapacity];
    char temporaryPath[kPathCapacity];
    void *frames[kMaxFrames];
    int frameImage[kMaxFrames];          // index into images, -1 when no mapping holds it
    uintptr_t frameOffset[kMaxFrames];   // offset in the image's file
    char images[kMaxImages][kImagePathCapacity];
    // Entries of images in use, and so also the index the next new image gets.
    int imageCount;
    char line[kLineCapacity];
    char chunk[4096];
    char report[kReportCapacity];
};

std::atomic<bool> g_installed{false};
// Set by the first fatal signal and not cleared again, so a process writes at most one report.
std::atomic<bool> g_handling{false};
// Null until install() has filled the block. It is not freed, since a signal may arrive at any
// moment until the process ends.
Storage *g_storage = nullptr;

// A JSON string: quotes and backslashes escaped, control characters as
// \u00XX and bytes outside ASCII as "?", so the report is always UTF-8.
void putJsonString(SignalSafeText &w, const char *text)
{
    w.put('"');
    for (; text && *text; ++text) {
        const auto c = static_cast<unsigned char>(*text);
        if (c == '"' || c == '\\') {
            w.put('\\');
            w.put(char(c));
        } else if (c < 0x20) {
            w.put("\\u00");
            w.put("0123456789abcdef"[c >> 4]);
            w.put("0123456789abcdef"[c & 0xf]);
        } else if (c >= 0x80) {
            w.put('?');
        } else {
            w.put(char(c));
        }
    }
    w.put('"');
}

// Copies at most capacity - 1 bytes and ends with NUL even when the text is cut; capacity must be
// at least 1.
void copyText(char *out, std::ptrdiff_t capacity, const char *text)
{
    std::ptrdiff_t i = 0;
    for (; text[i] && i < capacity - 1; ++i)
        out[i] = text[i];
    out[i] = '\0';
}

const char *signalName(int signo)
{
    switch (signo) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "SIGNAL";
    }
}

// A fixed table, because strsignal() is not async-signal-safe.
const char *signalDescription(int signo)
{
    switch (signo) {
    case SIGSEGV: return "Segmentation fault";
    case SIGBUS: return "Bus error";
    case SIGILL: return "Illegal instruction";
    case SIGFPE: return "Floating point exception";
    case SIGABRT: return "Aborted";
    case SIGTRAP: return "Trace/breakpoint trap";
    case SIGSYS: return "Bad system call";
    default: return "Fatal signal";
    }
}

// The address of the instruction the signal interrupted. 0 means unknown (no context, or another
// architecture), and the report then starts at the first captured frame.
uintptr_t interruptedPc(const void *context)
{
    if (!context)
        return 0;
    const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return uintptr_t(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

// Moves p past the digits and leaves it on the first other character: "7f00-" gives 0x7f00 with p
// on the "-". False when there was no digit at all.
bool parseHex(const char *&p, uintptr_t *value)
{
    uintptr_t v = 0;
    bool any = false;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            v = v * 16 + uintptr_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            v = v * 16 + uintptr_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v = v * 16 + uintptr_t(c - 'A' + 10);
        else
            break;
        any = true;
    }
    *value = v;
    return any;
}

// Skips one field and the spaces after it. It stops at the NUL, so on a short line p rests at the
// end and later calls do nothing.
void skipField(const char *&p)
{
    while (*p && *p != ' ')
        ++p;
    while (*p == ' ')
        ++p;
}

// Finds the path's entry or adds one. The comparison stops at 511 bytes because stored paths are
// cut there, so a longer path still matches its own copy. Returns -1 when the table is full; the
// frame then stays unresolved.
int imageIndex(Storage &s, const char *path)
{
    for (int i = 0; i < s.imageCount; ++i) {
        if (std::strncmp(s.images[i], path, size_t(kImagePathCapacity - 1)) == 0)
            return i;
    }
    if (s.imageCount >= kMaxImages)
        return -1;
    copyText(s.images[s.imageCount], kImagePathCapacity, path);
    return s.imageCount++;
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
void mapLine(Storage &s, const char *line, int frameCount)
{
    const char *p = line;
    uintptr_t start = 0;
    uintptr_t end = 0;
    uintptr_t offset = 0;
    if (!parseHex(p, &start) || *p != '-')
        return;
    ++p;
    if (!parseHex(p, &end))
        return;
    while (*p == ' ')
        ++p;
    skipField(p);  // permissions
    if (!parseHex(p, &offset))
        return;
    while (*p == ' ')
        ++p;
    skipField(p);  // device
    skipField(p);  // inode
    // The path is the rest of the line, so spaces inside it are kept. Anonymous mappings have none
    // and share the entry "?".
    const char *path = *p ? p : "?";
    for (int i = 0; i < frameCount; ++i) {
        const auto address = reinterpret_cast<uintptr_t>(s.frames[i]);
        // The end address is exclusive, and a frame already matched by an earlier line keeps its
        // image.
        if (s.frameImage[i] >= 0 || address < start || address >= end)
            continue;
        const int image = imageIndex(s, path);
        if (image < 0)
            continue;
        s.frameImage[i] = image;
        // Turns a memory address into a file offset: for a mapping that starts at 0x7f1000 with
        // offset 0x2000, address 0x7f1234 gives 0x234 + 0x2000 = 0x2234.
        s.frameOffset[i] = address - start + offset;
    }
}

// Finds each frame's image in /proc/self/maps, read in chunks into the
// storage's buffers.
void resolveImages(Storage &s, int frameCount)
{
    // 0 is a valid index, so "no image" has to be -1. If the maps file cannot be opened, the
    // frames keep it and are reported by raw address.
    for (int i = 0; i < frameCount; ++i)
        s.frameImage[i] = -1;
    s.imageCount = 0;
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Lives outside the read loop, so a line split between two chunks is joined before it is
    // parsed.
    std::ptrdiff_t lineLength = 0;
    for (;;) {
        const ssize_t n = ::read(fd, s.chunk, sizeof s.chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = s.chunk[i];
            if (c == '\n') {
                s.line[lineLength] = '\0';
                mapLine(s, s.line, frameCount);
                lineLength = 0;
            } else if (lineLength < kLineCapacity - 1) {
                // Bytes beyond the buffer are dropped up to the newline, which cuts a long path
                // but leaves the next line intact.
                s.line[lineLength++] = c;
            }
        }
    }
    ::close(fd);
}

// "/usr/lib/libc.so.6" gives "libc.so.6". A slash at the very end is not taken as a separator, so
// the result is not empty for a path such as "/usr/lib/".
const char *baseName(const char *path)
{
    const char *base = path;
    for (const char *p = path; *p; ++p) {
        if (*p == '/' && p[1])
            base = p + 1;
    }
    return base;
}

// Writes two JSON objects, one per line: a header with the process name and id, then the body.
// resolveImages() must have run first, since the frames' images and offsets are read from the
// storage. Returns the number of bytes written to the report.
std::ptrdiff_t buildReport(Storage &s, int signo, const siginfo_t *info, int firstFrame, int frameCount)
{
    SignalSafeText w{s.report, kReportCapacity};
    const pid_t pid = ::getpid();
    // The header line.
    w.put("{\"name\":");
    putJsonString(w, s.processName);
    w.put(",\"app_name\":");
    putJsonString(w, s.processName);
    w.put(",\"pid\":");
    w.putSigned(pid);
    w.put("}\n");
    // The body.
    w.put("{\"exception\":{\"type\":");
    putJsonString(w, signalName(signo));
    w.put(",\"signal\":");
    putJsonString(w, signalName(signo));
    w.put(",\"codes\":\"code=");
    w.putSigned(info ? info->si_code : 0);
    w.put(" addr=0x");
    w.putUnsigned(info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0, 16);
    w.put("\"},\"termination\":{\"namespace\":\"SIGNAL\",\"indicator\":\"");
    w.put(signalDescription(signo));
    w.put(": ");
    w.putSigned(signo);
    // Only the thread that runs the handler is captured, so the list has one thread and the
    // faulting index is 0.
    w.put("\"},\"faultingThread\":0,\"threads\":[{\"triggered\":true,\"frames\":[");
    for (int i = firstFrame; i < frameCount; ++i) {
        if (i > firstFrame)
            w.put(',');
        w.put("{\"imageIndex\":");
        w.putSigned(s.frameImage[i]);
        w.put(",\"imageOffset\":");
        // A frame without an image carries index -1 and its absolute address in place of a file
        // offset.
        if (s.frameImage[i] >= 0)
            w.putUnsigned(s.frameOffset[i]);
        else
            w.putUnsigned(reinterpret_cast<uintptr_t>(s.frames[i]));
        w.put('}');
    }
    w.put("]}],\"usedImages\":[");
    // Frames refer to images by position, so the list keeps the table's order. It may hold images
    // that only the skipped handler frames use.
    for (int i = 0; i < s.imageCount; ++i) {
        if (i > 0)
            w.put(',');
        w.put("{\"name\":");
        putJsonString(w, baseName(s.images[i]));
        w.put('}');
    }
    w.put("]}\n");
    return w.at;
}

// "<folder>/<name>-<ms>-<pid>.ips", and the same with a leading "." and
// ".tmp" for the write before the rename.
void buildPaths(Storage &s)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // 12 s and 345678901 ns give 12000 + 345 = 12345 ms.
    const uint64_t ms = uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000;
    // Both names are built from one clock reading, so they differ only in the dot and the suffix.
    for (int temporary = 0; temporary < 2; ++temporary) {
        // One byte short of the buffer, which leaves room for the NUL stored after the text.
        SignalSafeText w{temporary ? s.temporaryPath : s.reportPath, kPathCapacity - 1};
        w.put(s.folder);
        w.put('/');
        if (temporary)
            w.put('.');
        w.put(s.processName);
        w.put('-');
        w.putUnsigned(ms);
        w.put('-');
        w.putSigned(::getpid());
        w.put(temporary ? ".ips.tmp" : ".ips");
        w.buffer[w.at] = '\0';
    }
}

void onFatalSignal(int signo, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    // A second fatal signal while writing (in this handler or another
    // thread's) leaves the report to the first.
    if (g_storage && !g_handling.exchange(true)) {
        Storage &s = *g_storage;
        int count = ::backtrace(s.frames, kMaxFrames);
        if (count < 0)
            count = 0;
        // Start at the interrupted instruction: the frames above it are this
        // handler's and the kernel's signal return.
        int first = 0;
        // With the handler at 0, the signal return at 1 and the interrupted instruction at 2,
        // first becomes 2. If no frame matches, it stays 0 and the whole capture is reported.
        if (const uintptr_t pc = interruptedPc(context)) {
            for (int i = 0; i < count; ++i) {
                if (reinterpret_cast<uintptr_t>(s.frames[i]) == pc) {
                    first = i;
                    break;
                }
            }
        }
        // All captured frames are resolved, not just those from first on, so that frame numbers
        // mean the same in both calls.
        resolveImages(s, count);
        const std::ptrdiff_t length = buildReport(s, signo, info, first, count);
        buildPaths(s);
        // The temporary file lies in the report's own folder, so the rename stays within one
        // filesystem, and the .ips name appears only once writing has ended. If the open fails
        // there is no report, but the signal is still raised below.
        const int fd = ::open(s.temporaryPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            signalSafeWriteAll(fd, s.report, length);
            ::close(fd);
            ::rename(s.temporaryPath, s.reportPath);
        }
    }
    errno = savedErrno;
    // The action was reset on entry: the signal now ends the process as it
    // would have without this handler.
    ::raise(signo);
}

} // namespace

void install(const QString &reportsFolder, const QString &processName)
{
    // The flag is set before the arguments are checked, so later calls do nothing even when this
    // one returns early.
    if (g_installed.exchange(true))
        return;
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(reportsFolder));
    const QByteArray name = processName.toUtf8();
    // The 512 bytes held back cover what buildPaths() appends: a name of up to 199 bytes, the
    // time, the process id, separators and ".ips.tmp". The folder must therefore be shorter than
    // 3584 bytes.
    if (folder.isEmpty() || folder.size() >= kPathCapacity - 512 || name.isEmpty() || name.size() >= 200)
        return;
    AtomicFileWriter::ensureFolder(reportsFolder, 0700);

    auto *storage = new Storage;
    std::memset(storage, 0, sizeof *storage);
    copyText(storage->folder, kPathCapacity, folder.constData());
    copyText(storage->processName, sizeof storage->processName, name.constData());
    // backtrace() loads its unwinder on first use; do that now, not in the handler.
    ::backtrace(storage->frames, kMaxFrames);
    g_storage = storage;

    // A stack of its own, so a stack overflow on this thread is recorded too.
    stack_t alternate{};
    // Not freed: the kernel may switch to this stack for as long as the thread runs.
    alternate.ss_sp = new char[kAlternateStackSize];
    alternate.ss_size = kAlternateStackSize;
    ::sigaltstack(&alternate, nullptr);

    for (int signo : kFatalSignals) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = &onFatalSignal;
        // The signal being handled is blocked even with an empty mask, so the raise() at the
        // handler's end stays pending until the handler returns.
        sigemptyset(&action.sa_mask);
        // SA_RESETHAND restores the default action on entry, without which the final raise() would
        // run the handler again. SA_ONSTACK selects the alternate stack; after an overflow the
        // normal one has no room for the handler.
        action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
        ::sigaction(signo, &action, nullptr);
    }
}

QString reportsFolder()
{
    // An isolated instance keeps its reports in its own home, beside its logs.
    if (DesktopIsolation::isIsolated())
        return VorlixIdentity::resolveHome() + QStringLiteral("/logs/DiagnosticReports");
    // The folder that CrashReportManager names as the place to look for crash reports.
    return CrashReportManager::diagnosticReportsFolder();
}

void install()
{
    // The link names the running executable whatever argv[0] says. If it cannot be read, the name
    // is empty and the other install() returns without arming anything.
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    install(reportsFolder(), QFileInfo(executable).fileName());
}

} // namespace FatalSignalRecorder
