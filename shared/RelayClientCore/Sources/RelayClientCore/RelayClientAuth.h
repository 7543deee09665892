#pragma once

#include "RelayClientPart.h"
#include "RelayDeviceApproval.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <optional>

class JsonReader;

// Signing in to the account: each way of signing in stores the token the
// relay issues; me() reads the account of the stored one. Part of RelayClient.
class RelayClientAuth : public RelayClientPart<RelayClientAuth> {
public:
    // The signed-in account.
    struct Account {
        int64_t id = 0;
        QString displayName;
        std::optional<QString> email;
        std::optional<RelayDeviceApproval> deviceApproval; // absent from sign-in and me()
        bool operator==(const Account &) const = default;
    };

    QCoro::Task<Account> login(const QString &username, const QString &password) const;
    QCoro::Task<Account> registerPublic(const QString &email, const QString &password,
                                        const QString &confirmPassword) const;
    QCoro::Task<Account> signInWithApple(const QString &identityToken, const std::optional<QString> &appleUserId,
                                         const std::optional<QString> &email,
                                         const std::optional<QString> &fullName) const;
    QCoro::Task<Account> signInWithGoogle(const QString &idToken) const;
    QCoro::Task<Account> me() const;

    // The replies, read as the calls above read them: a sign-in's token and
    // account ({"token", "user"}), and an account ("id", "username", "email").
    struct AuthReply {
        QString token;
        Account account;
    };
    static std::optional<Account> readAccount(JsonReader &user);
    static std::optional<AuthReply> readAuthReply(JsonReader &reader);

protected:
    RelayClientAuth() = default;

private:
    QCoro::Task<Account> completeAuth(QString path, nlohmann::json body) const;
};
