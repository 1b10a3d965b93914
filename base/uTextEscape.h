#pragma once
// Text that came from a module, made safe to show: control characters become escapes, so a
// stray NUL or terminal escape sequence cannot garble a log or a terminal.

#include <QString>

enum class TEscapeMode
{
    // The log console: line ends and tabs stay (a reply shows its own lines); every other
    // control character becomes "\xHH".
    KeepLineBreaks,
    // One line of a terminal or a script's output: also "\r", "\n" and "\t". A backslash is
    // left alone: received text comes with its backslashes already escaped (WireToText), so
    // the line reads back unambiguously with the escapes the command line takes.
    OneLine
};

// Control characters are U+0000..U+001F and U+007F; hexadecimal digits are upper case.
QString EscapeControlChars(const QString &AsText, TEscapeMode AMode);
