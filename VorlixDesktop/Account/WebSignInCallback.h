#pragma once

#include <QString>
#include <QUrlQuery>

#include <optional>

// What the web sign-ins read from the redirect that ends them.
namespace WebSignInCallback {

// The decoded value of the query item `name`; none when the query has no such item.
std::optional<QString> queryValue(const QUrlQuery &query, const QString &name);

} // namespace WebSignInCallback
