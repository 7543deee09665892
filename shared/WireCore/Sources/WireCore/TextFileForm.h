#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>

// The form of a text file of the user's (an agent's settings or
// configuration), so that an edit gives it back as the user keeps it: a UTF-8
// byte-order mark, CRLF line ends, a closing line break and, for JSON, the
// indentation and the members' order. The edit itself works on plain text:
// no mark, LF line ends.
class TextFileForm {
public:
    // The form of the file's bytes; a new file (no bytes) gets the plain form.
    static TextFileForm of(const QByteArray &bytes);

    // The file's text as an edit works on it: without the mark, LF line ends.
    static QByteArray plain(const QByteArray &bytes);
    // Plain text in the file's form again.
    QByteArray restored(const QByteArray &plainText) const;
    // A JSON value written out in the file's form: members in the order they
    // hold, indented as the file was (two spaces when it showed none).
    QByteArray json(const nlohmann::ordered_json &value) const;

private:
    bool m_byteOrderMark = false;
    bool m_crlf = false;
    bool m_finalLineBreak = false;
    int m_indentWidth = 2;
    char m_indentChar = ' ';
};
