#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// Which desktop state directory an instance keeps its own files in (today the
// terminal wallpaper), and the start-up rule that decides it. A test host gets
// a throw-away folder of its own process; a folder named in the environment
// wins next; the installed production app uses its data folder; any other
// build is refused, so it can never touch the owner's real data.
class DesktopStateScope {
public:
    enum class Kind { isolated, test, production };

    // The rule's answer: a scope, or the full message of a refusal.
    struct Resolution;

    static DesktopStateScope isolated(const QString &directory) { return {Kind::isolated, directory}; }
    static DesktopStateScope test(const QString &directory) { return {Kind::test, directory}; }
    static DesktopStateScope production() { return {Kind::production, {}}; }

    Kind kind() const { return m_kind; }
    // The folder of an isolated or test scope; empty for production.
    QString directory() const { return m_directory; }
    bool operator==(const DesktopStateScope &) const = default;

    static constexpr char canonicalKey[] = "VORLIX_DESKTOP_STATE_DIR";
    // Homes whose "desktop-state" subfolder serves, in the order they are tried.
    static const QStringList &aliasHomeKeys();
    static QString blockedMessage();

    // Pure: the first rule that applies wins. Under a test host the folder is
    // "vorlix-desktop-test-<pid>" in `temporaryFolder` and the environment is
    // not read; then the canonical key (the state directory itself), then the
    // alias homes with "desktop-state" appended, then production. Only the
    // empty string counts as unset; values are not trimmed.
    static Resolution resolve(const QProcessEnvironment &environment, bool isTest, qint64 pid, bool isProductionBuild,
                              const QString &temporaryFolder);

private:
    DesktopStateScope(Kind kind, QString directory) : m_kind(kind), m_directory(std::move(directory)) {}

    Kind m_kind;
    QString m_directory;
};

struct DesktopStateScope::Resolution {
    std::optional<DesktopStateScope> allowed;
    QString blocked;

    static Resolution allow(DesktopStateScope scope) { return {std::move(scope), {}}; }
    static Resolution block(QString message) { return {std::nullopt, std::move(message)}; }
    bool operator==(const Resolution &) const = default;
};
