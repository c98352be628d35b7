#pragma once

#include <optional>
#include <string>

#include "cli/LinkCommands.h"

namespace orvento::cli {

struct DownloadOptions {
    std::string image;              // the image file
    std::optional<int> packetSize;  // none: the settings' packet size
    int settingsPacketSize = 228;
    bool activate = false;  // activate the image once it is downloaded
};

// Downloads a firmware image to the unit's inactive image area: progress on stderr (a bar on a
// terminal, a line per 10 % otherwise), erase progress, where a resumed download went on from, and
// one verdict line. With activate the image is activated afterwards (in commissioning mode). Ctrl-C
// stops the download cleanly; the unit keeps what it received and the next run resumes.
int runDownload(const LinkOptions& options, const DownloadOptions& download, const CommandIo& io);

// Reads the unit's image names and activates the inactive image (in commissioning mode); the unit
// restarts on it.
int runActivate(const LinkOptions& options, const CommandIo& io);

// Why a packet size cannot be used (empty: it can).
std::string packetSizeProblem(int size);

}  // namespace orvento::cli
