#pragma once

#include <chrono>
#include <string>

#include "remote/HaldeProtocol.h"

namespace orvento::remote {

// Where the Halde service listens and how to talk to it.
struct HaldeEndpoint {
    std::string address{kDefaultServiceAddress};  // HOST:PORT
    std::string token;                            // sent with every call when set
    std::string rootCertificateFile;  // PEM certificates that sign the service's; TLS when set

    // Creating an object waits this long for the service to accept a connection.
    std::chrono::milliseconds connectTimeout{2000};
    // Deadline of the calls that reach a unit (Open, Request): the unit's own time-outs and
    // retries, and another client's exchange with the same unit, fit in it.
    std::chrono::milliseconds unitCallTimeout{20000};
    // Deadline of every other call.
    std::chrono::milliseconds callTimeout{5000};
};

}  // namespace orvento::remote
