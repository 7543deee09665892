#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The copy compiled into the app: the complete text of every key it holds in
// each of the five languages it ships ("en", "de", "ja", "ko", "zh-Hans").
// Texts with placeholders carry the same placeholders in every language.
namespace SetupChecklistContract {

using Table = QHash<QString, QString>;

// Language code → key → text; built once, on first use, and kept.
const QHash<QString, Table> &localizedCopy();

// The language codes of the copy, in table order.
QStringList copyLanguages();

} // namespace SetupChecklistContract
