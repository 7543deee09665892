#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The relay every relay user of the app talks to: a pinned custom base URL,
// or one of the two built-in relays.
class RelayEndpoint {
public:
    enum class Kind { Custom, Global, China };

    static RelayEndpoint global() { return RelayEndpoint(Kind::Global, {}); }
    static RelayEndpoint china() { return RelayEndpoint(Kind::China, {}); }
    // The text as the user gave it (may end in "/").
    static RelayEndpoint custom(const QString &text) { return RelayEndpoint(Kind::Custom, text); }

    Kind kind() const { return m_kind; }
    bool isCustom() const { return m_kind == Kind::Custom; }
    const QString &customText() const { return m_customText; }

    // "custom", "global" or "china".
    QString label() const;
    static std::optional<Kind> kindFromLabel(const QString &label);

    // The built-in base, or the custom text without one trailing "/".
    QString baseURLString() const;
    // baseURLString as a URL; the built-in global base when it is not a usable
    // relay address (see customBaseProblem). A plain-http relay on the local
    // network, as the daemon's ".env" may name one, is used as it is shown.
    QUrl baseURL() const;
    // The host of baseURLString; the text itself when it has none.
    QString host() const;

    // Why a custom base cannot be used: control characters, not an http(s) URL
    // with a host, or plain http to a host other than this computer (tokens
    // would cross the network in clear). None when it is usable.
    static std::optional<QString> customBaseProblem(const QString &text);
    // Whether clients talk to a custom base as it is given: a usable one, or a
    // plain-http relay on the local network.
    static bool clientsUseAsGiven(const QString &base);
    // The host of a base text, or the text itself when it has none.
    static QString hostOf(const QString &base);
    static bool isLoopbackHost(const QString &host);
    // An address of a private or link-local network (10/8, 172.16/12,
    // 192.168/16, 169.254/16, fc00::/7, fe80::/10), or a name only a local
    // network resolves (one label, .local, .lan, .home.arpa, .internal).
    static bool isLocalNetworkHost(const QString &host);

    bool operator==(const RelayEndpoint &) const = default;

private:
    RelayEndpoint(Kind kind, QString text) : m_kind(kind), m_customText(std::move(text)) {}

    Kind m_kind = Kind::Global;
    QString m_customText;
};
