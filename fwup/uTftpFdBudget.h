#pragma once
// Descriptors for transfers. Each transfer holds two (its socket and its file); the process's
// limit on open descriptors, less what is open already, bounds how many can run, and a request
// beyond that is answered "busy" rather than failing on a descriptor that is not there.

// Raises the soft limit on open descriptors to the hard limit (once per process); returns the
// soft limit now in force, or -1 when it cannot be read.
int TftpRaiseFdLimit();
// Descriptors this process has open now, or -1 when that cannot be told.
int TftpOpenFdCount();
// Transfers that fit in AiLimit descriptors with AiOpen already open, keeping a reserve for the
// server's own answers (error packets go out from a socket of their own) and for its owner.
int TftpTransferCapFor(int AiLimit, int AiOpen);
