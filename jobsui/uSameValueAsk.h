#pragma once
// The guard against one name or one static address for several modules, as the window keeps
// it: such a send goes out only when the user confirms that it is meant.

#include <QString>

class QWidget;
class TRichEditCtrl;

// AsWhy: the guard's reason (SameForSeveral, SameAcrossModules); empty: nothing to ask. True
// when the send may go on; false when the user said no, which the log (if any) is told.
bool ConfirmSameValues(QWidget *AParent, const QString &AsWhy, TRichEditCtrl *ALog);
