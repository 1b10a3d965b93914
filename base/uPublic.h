#pragma once
// Shared free helpers: file paths, text tests and edits, bytes and hexadecimal text, address
// tests, and a wait that keeps the event loop running. None of them keeps state; each group
// has its own header, this one brings them all. Operating-system specific helpers live in
// uProFun.h.

#include "base/uAddressText.h"
#include "base/uAppPaths.h"
#include "base/uBytesText.h"
#include "base/uDelay.h"
#include "base/uTextUtils.h"
