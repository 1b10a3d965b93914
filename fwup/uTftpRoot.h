#pragma once
// Serving a folder: a requested name becomes a file under the root, or a refusal. Nothing
// outside the root is ever named: no absolute paths, no "..", no symbolic link leading out.

#include "fwup/uTftpServer.h"

TTftpGrant TftpGrantUnderRoot(const QString &ARoot, const QString &AFileName);
