#pragma once
// The metrics page in Prometheus' text exposition format (version 0.0.4): one family after the
// other, each with its HELP and TYPE, identity in the "mac" label.

#include "watch/uFleetState.h"

#include <QByteArray>
#include <QString>

struct TSearchFigures
{
    bool bDone = false;    // at least one round finished
    double dDurationS = 0; // the latest round
    int iAnswers = 0;      // modules that answered the latest round
};

// Label values come from the network (a module's name): backslash, double quote and line feed
// are escaped as the format asks; everything else goes as UTF-8.
QString EscapeLabelValue(const QString &AsValue);

// A module gone for longer than AiForgetAfterS drops out of the page (it stays in the
// inventory); until then its vanta_module_up reads 0.
QByteArray RenderMetrics(const TFleetState &AState, const TSearchFigures &ASearch, qint64 AiNow,
                         qint64 AiForgetAfterS);

// The content type that goes with it.
QByteArray MetricsContentType();
