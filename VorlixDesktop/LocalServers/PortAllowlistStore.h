#pragma once

#include <Foundation/RelayFailure.h>

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>


// This computer's port allowlist: the ports the Local Servers page lists for
// it, each with a label naming its server, in "port-allowlist.json" under the
// Vorlix home. Every operation reads the file anew (other writers, such as the
// agents' ports skill, are seen at once). Changes are serialised, within the
// app and with other processes that take the same lock, and written whole
// through a uniquely named temporary file, so a reader never sees half a file.
// A file that exists but does not read is never overwritten: a change that has
// to write moves it aside first and says where it went. The file may be a
// link (kept in a dotfiles repository): it is read and written through the
// link, keeping the linked file's mode. Only a regular file of at most 4 MiB
// is read: a named pipe or a huge file at the path is unreadable, never a
// wait. Any thread; readAsync() waits on the outside-file reader's own pool.
class PortAllowlistStore {
public:
    struct Entry {
        int64_t port = 0;
        QString label;
        int64_t id() const { return port; }
        bool operator==(const Entry &) const = default;
    };

    enum class FileState { Missing, Valid, Unreadable };
    struct Contents {
        FileState state = FileState::Missing;
        QList<Entry> entries;  // empty unless Valid
        QString problem;       // why an unreadable file does not read
    };

    struct Change {
        QList<Entry> entries;  // the list after the change
        bool removed = false;  // remove(): at least one entry was dropped
        // Where an unreadable file was moved before the new list was written.
        std::optional<QString> keptAsidePath;
        // Set when the change failed; nothing was written then. Kept as a
        // text key and its values (or the system's own words), worded when shown.
        std::optional<RelayFailure> error;
        bool ok() const { return !error.has_value(); }
    };

    // The default file: "port-allowlist.json" in the Vorlix home, resolved now.
    PortAllowlistStore();
    explicit PortAllowlistStore(QString filePath);

    const QString &filePath() const { return m_filePath; }

    // The list in file order; empty when the file is missing or does not read.
    QList<Entry> entries() const;
    // Blocking: off the GUI thread.
    Contents read() const;
    // Resumes on the calling thread (which needs an event loop).
    QCoro::Task<Contents> readAsync() const;
    // Replaces the port's entries by (port, label), sorted by port (stable);
    // a port outside 1...65535 is refused without touching the file.
    Change add(int64_t port, const QString &label) const;
    // Drops every entry of the port; writes only when something was dropped.
    Change remove(int64_t port) const;

    static RelayFailure invalidPort(int64_t port);
    // The text written for a list: {"ports": [...]}, keys sorted, indented.
    static QByteArray encode(const QList<Entry> &entries);

private:
    QString m_filePath;
};
