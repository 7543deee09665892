#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Where images pasted into a terminal of this machine are written, so their
// path can be typed: one private folder (0700) per app process inside the
// app's own folder "vorlix" of $XDG_RUNTIME_DIR (else of the cache folder),
// never the shared /tmp. Each file is "vorlix-paste-<UUID>.png", 0600. The
// folder and everything in it are removed when the app quits.
class PastedImageFolder {
public:
    // The process's folder, made on first use.
    static PastedImageFolder &shared();
    // The app's own folder that pasted images' folders live in; made 0700
    // when it is made, the user's folder around it left as it is.
    static QString privateBase();

    explicit PastedImageFolder(QString base);
    ~PastedImageFolder();
    PastedImageFolder(const PastedImageFolder &) = delete;
    PastedImageFolder &operator=(const PastedImageFolder &) = delete;

    // The written file's path; none when the image is empty or writing fails.
    std::optional<QString> write(const QImage &image);
    // The PNG bytes as they are (already encoded on the clipboard).
    std::optional<QString> writePng(const QByteArray &png);
    // Removes the folder and its files; later writes make a new one.
    void removeAll();
    QString folder() const { return m_folder; }

private:
    bool ensureFolder();

    QString m_base;
    QString m_folder;
};
