#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ConnectionWatch.h"
#include "HaldeService.h"
#include "ServiceConfig.h"
#include "UnitsFile.h"

namespace grpc {
class Server;
}

namespace orvento::halde {

// The running service: its units started, the calls served on the listen address. What the
// haldesvc program runs, and what tests run in-process.
class HaldeServer {
public:
    HaldeServer();
    HaldeServer(const HaldeServer&) = delete;
    HaldeServer& operator=(const HaldeServer&) = delete;
    ~HaldeServer();

    // Checks the configuration, starts the units and listens; false with error set when any of
    // it fails (nothing is left running then).
    bool start(const ServiceConfig& config, std::vector<UnitConfig> units, HaldeService::Log log,
               std::string& error);
    // Ends running exchanges, stops serving and closes every unit. Calls still running are given
    // a second to finish.
    void stop();

    // The address clients reach: the listen address with the port actually bound.
    const std::string& address() const { return m_address; }
    int port() const { return m_port; }
    HaldeService* service() { return m_service.get(); }

private:
    std::unique_ptr<HaldeService> m_service;
    std::unique_ptr<grpc::Server> m_server;
    std::string m_address;
    int m_port = 0;
};

}  // namespace orvento::halde
