#include "cli/CliSettings.h"

#include <ostream>

#include "platform/QSettingsStore.h"
#include "settings/LinkSettings.h"
#include "settings/ManagerSettings.h"

namespace orvento::cli {

CliSettings loadCliSettings(std::ostream& err) {
    CliSettings result;
    const auto store = platform::QSettingsStore::userSettings();
    settings::CManagerSettings manager(*store);
    settings::LinkSettings links(*store);
    // Values that are simply not there keep their defaults silently; a file that cannot be read
    // is worth a warning.
    manager.load();
    links.load();
    if (!store->readable()) {
        err << "orvento-cli: warning: some settings in "
            << platform::QSettingsStore::userSettingsPath()
            << " could not be read; their defaults are used\n";
    }
    result.port = manager.localPort();
    result.packetSize = manager.packetSize();
    result.haldeService = links.haldeService();
    result.haldeToken = links.haldeToken();
    result.haldeTokenFile = links.haldeTokenFile();
    result.haldeTlsCa = links.haldeTlsCa();
    result.devices = links.configuredDevice();
    return result;
}

}  // namespace orvento::cli
