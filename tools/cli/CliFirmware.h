#pragma once
// The firmware file of an upgrade, checked before any module is told to expect it.

#include <QString>

enum class TFirmwareKind
{
    Ethernet, // the module takes a 4-byte firmware tag, then the image
    Wifi      // the module fetches the file by its name from our download server
};

// False, with the reason in AsError, for a file that is missing, no regular file (a
// directory, a FIFO), unreadable, empty, too short to hold the tag and an image (Ethernet), or
// whose name the module's command cannot carry as given (Wi-Fi).
bool CheckFirmwareFile(const QString &AsPath, TFirmwareKind AKind, QString &AsError);
