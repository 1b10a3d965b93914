#pragma once
// Text helpers of the command line: escape sequences typed by the user, received text made safe
// for a terminal line, and the forms of a module address.

#include <QString>

// Interprets \r, \n, \t, \\ and \xHH (two hexadecimal digits). False, with the reason in
// AsError, for any other backslash sequence, so a typo never goes out to a module.
bool DecodeCliEscapes(const QString &AsText, QString &AsOut, QString &AsError);

// One line for a terminal or a script: backslash, CR, LF, tab and other control characters
// become escape sequences (the reverse of DecodeCliEscapes).
QString EscapeForLine(const QString &AsText);

// An AT command typed without a line end gets CR LF, as the modules expect; anything else
// ("+++", "a", text that already ends in CR or LF) goes out as typed.
QString WithAtLineEnd(const QString &AsText);

// "02A5C0000001", "02:a5:c0:00:00:01" or "02-A5-C0-00-00-01" as 12 upper-case hexadecimal
// digits; empty when the text is no MAC address.
QString NormalizeMac(const QString &AsText);
