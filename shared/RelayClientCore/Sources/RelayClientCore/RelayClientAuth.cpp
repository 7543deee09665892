/*
 * Signs the user in and reads the account from the relay's replies. The sign-in methods differ
 * only in endpoint and JSON fields; they hand both to completeAuth(), which sends the request,
 * decodes the reply and replaces the stored token. me() only reads the account and leaves the
 * stored token to the request pipeline.
 */
#include "RelayClient.h"

#include "EnrollmentPendingBackoff.h"

#include <nlohmann/json.hpp>

// "id" (integer, required), "username" and "email" (optional texts).
std::optional<RelayClient::Account> RelayClientAuth::readAccount(JsonReader &user)
{
    const int64_t id = user.requiredInt("id");
    const auto username = user.optionalString("username");
    const auto email = user.optionalString("email");
    // One check after the three reads is enough, because the reader remembers a failure. An
    // optional field of the wrong type is therefore not mistaken for a missing one if the reader
    // rejects it.
    if (!user.ok())
        return std::nullopt;
    RelayClient::Account account;
    account.id = id;
    account.email = email;
    // Falls back from username to email to the id, so an account with id 42 and neither text shows
    // as "user-42".
    account.displayName = username ? *username : email ? *email : QStringLiteral("user-%1").arg(id);
    return account;
}

std::optional<RelayClientAuth::AuthReply> RelayClientAuth::readAuthReply(JsonReader &reader)
{
    const QString token = reader.requiredString("token");
    const nlohmann::json *user = reader.requiredObject("user");
    if (!reader.ok() || !user)
        return std::nullopt;
    JsonReader userReader = reader.nested(*user, QStringLiteral("user"));
    auto account = readAccount(userReader);
    if (!account) {
        // Hands the nested error to the outer reader, the only one decodeWith() looks at; the
        // exception then names the field at fault.
        reader.fail(userReader.error());
        return std::nullopt;
    }
    return AuthReply{token, *account};
}

// Path and body are taken by value, because the sign-in methods return the task at once and their
// locals are gone while it still runs.
QCoro::Task<RelayClient::Account> RelayClientAuth::completeAuth(QString path, nlohmann::json body) const
{
    const RelayClient self = client();
    const QByteArray bytes = RelayClient::jsonBody(body);
    QCoro::Task<RelayResponse> sending = self.performRequest(self.authed(path, "POST", bytes));
    const RelayResponse response = co_await sending;
    RelayClient::assertOK(response);
    const AuthReply reply = RelayClient::decode<AuthReply>(response.body, &readAuthReply);
    // Reached only after the reply was accepted and decoded, so a refused or unreadable sign-in
    // leaves the stored token as it was. Pending enrolment answers are forgotten too, since they
    // belong to the time before this sign-in.
    EnrollmentPendingBackoff::shared().reset();
    self.tokenStore()->clear();
    self.tokenStore()->save(reply.token);
    co_return reply.account;
}

QCoro::Task<RelayClient::Account> RelayClientAuth::login(const QString &username, const QString &password) const
{
    return completeAuth(QStringLiteral("/api/auth/login"),
                        {{"username", username.toStdString()}, {"password", password.toStdString()}});
}

QCoro::Task<RelayClient::Account> RelayClientAuth::registerPublic(const QString &email, const QString &password,
                                                                  const QString &confirmPassword) const
{
    // Both passwords are sent as given; they are not compared here.
    return completeAuth(QStringLiteral("/api/auth/register-public"),
                        {{"email", email.toStdString()},
                         {"password", password.toStdString()},
                         {"confirm_password", confirmPassword.toStdString()}});
}

QCoro::Task<RelayClient::Account> RelayClientAuth::signInWithApple(const QString &identityToken,
                                                                   const std::optional<QString> &appleUserId,
                                                                   const std::optional<QString> &email,
                                                                   const std::optional<QString> &fullName) const
{
    nlohmann::json body = {{"identity_token", identityToken.toStdString()}};
    // Absent values are left out of the object rather than sent as null.
    if (appleUserId)
        body["apple_user_id"] = appleUserId->toStdString();
    if (email)
        body["email"] = email->toStdString();
    if (fullName)
        body["full_name"] = fullName->toStdString();
    return completeAuth(QStringLiteral("/api/auth/apple"), body);
}

QCoro::Task<RelayClient::Account> RelayClientAuth::signInWithGoogle(const QString &idToken) const
{
    return completeAuth(QStringLiteral("/api/auth/google"), {{"id_token", idToken.toStdString()}});
}

QCoro::Task<RelayClient::Account> RelayClientAuth::me() const
{
    // A local copy of the client stays in the coroutine frame until the reply has been read.
    const RelayClient self = client();
    QCoro::Task<RelayResponse> sending = self.performRequest(self.authed(QStringLiteral("/api/auth/me"), "GET"));
    const RelayResponse response = co_await sending;
    RelayClient::assertOK(response);
    // The account fields stand at the top level of this reply, not under "user" as in a sign-in
    // reply, so readAccount() is used directly.
    co_return RelayClient::decode<Account>(response.body, &readAccount);
}
