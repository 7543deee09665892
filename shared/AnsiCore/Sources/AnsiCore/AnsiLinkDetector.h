#pragma once

#include "AnsiLink.h"

#include <QList>
#include <QStringView>

// Finds web addresses written out with their scheme ("http://…" or
// "https://…", any letter case) in plain text. Bare domains and e-mail
// addresses are not links. An address ends at white space, a control
// character or one of < > " `; trailing sentence punctuation and closing
// brackets without an opening one inside the address are left out.
namespace AnsiLinkDetector {

QList<AnsiLink> detect(QStringView plain);

} // namespace AnsiLinkDetector
