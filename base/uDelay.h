#pragma once
// A wait that keeps the event loop running.

// Returns after AiMs milliseconds, running the event loop meanwhile (nested calls allowed).
void DelayMs(int AiMs);
