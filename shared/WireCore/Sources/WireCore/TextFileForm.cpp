/*
 * Reads a file's line ends, mark and indentation from its raw bytes and puts them back after an
 * edit. A caller takes of() and plain() from the same original bytes, edits the plain text and
 * hands it to restored(); json() serialises a value and goes through restored() itself.
 */
#include "TextFileForm.h"

#include <nlohmann/json.hpp>

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr int kMaxIndent = 8;

} // namespace

TextFileForm TextFileForm::of(const QByteArray &bytes)
{
    TextFileForm form;
    form.m_byteOrderMark = bytes.startsWith(kByteOrderMark);
    const qsizetype firstBreak = bytes.indexOf('\n');
    // The first line break decides for the whole file, so "a\r\nb\n" comes back with CRLF on both
    // lines.
    form.m_crlf = firstBreak > 0 && bytes.at(firstBreak - 1) == '\r';
    form.m_finalLineBreak = bytes.endsWith('\n');
    // The indentation of the first indented line: one level of the file's own.
    for (qsizetype at = firstBreak; at >= 0 && at + 1 < bytes.size(); at = bytes.indexOf('\n', at + 1)) {
        const char first = bytes.at(at + 1);
        if (first != ' ' && first != '\t')
            continue;
        int width = 0;
        while (at + 1 + width < bytes.size() && bytes.at(at + 1 + width) == first && width < kMaxIndent)
            ++width;
        form.m_indentChar = first;
        form.m_indentWidth = width;
        break;
    }
    return form;
}

QByteArray TextFileForm::plain(const QByteArray &bytes)
{
    QByteArray text = bytes.startsWith(kByteOrderMark) ? bytes.mid(3) : bytes;
    return text.replace("\r\n", "\n");
}

QByteArray TextFileForm::restored(const QByteArray &plainText) const
{
    QByteArray text = plainText;
    // The text must hold bare LF here: an existing CRLF would turn into CR CR LF.
    if (m_crlf)
        text.replace("\n", "\r\n");
    return m_byteOrderMark ? kByteOrderMark + text : text;
}

QByteArray TextFileForm::json(const nlohmann::ordered_json &value) const
{
    QByteArray text = QByteArray::fromStdString(value.dump(m_indentWidth, m_indentChar, false,
                                                           nlohmann::ordered_json::error_handler_t::strict));
    if (m_finalLineBreak)
        text += '\n';
    return restored(text);
}
