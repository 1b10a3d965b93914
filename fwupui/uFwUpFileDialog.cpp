/*
 * Asks for a file through a replaceable function kept in one static, and falls back to Qt's own
 * dialog when none is set.
 */
#include "fwupui/uFwUpFileDialog.h"

#include <QFileDialog>

namespace {
TFwUpOpenFileFn &Hook()
{
    static TFwUpOpenFileFn fn;
    return fn;
}
} // namespace

void SetFwUpOpenFileFn(TFwUpOpenFileFn AFn)
{
    Hook() = std::move(AFn);
}

QString FwUpOpenFile(QWidget *AParent, const QString &AsDir, const QString &AsFilter)
{
    if (Hook())
        return Hook()(AParent, AsDir, AsFilter);
    return QFileDialog::getOpenFileName(AParent, QString(), AsDir, AsFilter);
}
