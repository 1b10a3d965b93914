#pragma once
// Flag pictures of the language menu, drawn from our own SVG files in the resource ":/flags".

#include <QIcon>

// The flag of a locale identifier; a null icon for a locale without one.
QIcon LanguageFlag(int AiLocaleId);
