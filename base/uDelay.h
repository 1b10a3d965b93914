#pragma once
// A wait that keeps the event loop running.

// Returns after AiMs milliseconds, running the event loop meanwhile (nested calls allowed).
// Returns false at once, without waiting out the time, when the thread's event loops are being
// ended (the application quits): callers in a loop of waits stop there.
bool DelayMs(int AiMs);
// How many DelayMs calls are waiting right now on this thread. Whoever is on the stack below a
// waiting DelayMs (a transceiver in its send) must not be destroyed until this drops to 0.
int DelayMsDepth();
