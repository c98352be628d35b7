#pragma once

#include <iosfwd>
#include <string>

#include "link/PortNames.h"

namespace orvento::cli {

// What the command line takes from the user's settings: the same values the desktop program uses.
struct CliSettings {
    int port = 1;              // "Local Port"
    int packetSize = 228;      // "SwDl Packet Size", bytes
    std::string haldeService;  // HOST:PORT of the Halde service
    std::string haldeToken;
    // A file that holds the token; wins over haldeToken. main reads it like --token-file, only
    // when the service is used.
    std::string haldeTokenFile;
    std::string haldeTlsCa;  // the CA that signs the service's certificate, when it uses TLS
    link::ConfiguredDevice devices;  // devices the user chose for port numbers
};

// Loads the settings; a settings file that cannot be read leaves the defaults, with a warning on
// err (the file itself is left as it is).
CliSettings loadCliSettings(std::ostream& err);

}  // namespace orvento::cli
