#pragma once

#include <QString>
#include <QTest>

// A test that needs something of the machine (an X server, the accessibility
// bus, xdotool) skips where it is missing; where scripts/install-deps has run
// (./test says so with VORLIX_TEST_REQUIRE_ENVIRONMENT), it fails instead, so
// a machine that lost a package does not pass with the test unrun.
#define VORLIX_ENVIRONMENT_SKIP(reason)                                                                               \
    do {                                                                                                               \
        const QString vorlixSkipReason = QString(reason);                                                             \
        if (qEnvironmentVariableIntValue("VORLIX_TEST_REQUIRE_ENVIRONMENT") == 1)                                     \
            QFAIL(qPrintable(QStringLiteral("this machine lacks what the test needs (scripts/install-deps installs it): ") \
                             + vorlixSkipReason));                                                                     \
        QSKIP(qPrintable(vorlixSkipReason));                                                                           \
    } while (false)
