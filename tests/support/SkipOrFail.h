#pragma once
// For tests that need something of the machine (root, network namespaces, socat): skipped on a
// developer's machine that lacks it, failed on CI (environment variable CI set), so a green CI
// means every test ran.

#include <QtGlobal>
#include <QtTest>

#define VANTA_SKIP_OR_FAIL(msg)                                                                    \
    do {                                                                                           \
        if (qEnvironmentVariableIsSet("CI"))                                                       \
            QFAIL(msg);                                                                            \
        else                                                                                       \
            QSKIP(msg);                                                                            \
    } while (false)
