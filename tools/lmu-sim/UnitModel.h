#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "GsmCells.h"
#include "ItemCatalogue.h"
#include "SoftwareImages.h"
#include "UnitMonitor.h"
#include "link/UnitProtocol.h"

namespace orvento::sim {

// The mode the unit starts in unless told otherwise: a measurement mode (the quiet modes are in
// link/UnitProtocol.h).
inline constexpr std::uint8_t kDefaultPowerUpMode = 0x05;

struct UnitOptions {
    std::string softwareVersion{kDefaultSoftwareVersion};
    std::uint8_t powerUpMode = kDefaultPowerUpMode;
    double berErrorRate = GsmCells::kDefaultErrorRate;  // error bits per bit in BER measurements
    int eraseSteps = 3;                                 // erase requests a download's erase takes
    MonitorOptions monitor{};
};

// The simulated unit's state and behaviour, with no I/O: a unit message in (type byte first, then
// object, operation and data), answers out. It holds the items as stored bytes, the unit mode and
// the update transaction.
//
// Requests are routed by a table of (unit message, object) to handlers; a new kind of request (a
// status view's poll, firmware download) is one more route and one more handler.
class UnitModel {
public:
    struct Reply {
        std::vector<Bytes> answers;
        bool restart = false;  // a reset was asked for: the unit reboots and answers nothing
        bool restartAfterAnswers = false;  // an activation: the unit reboots once it answered
    };

    explicit UnitModel(UnitOptions options = {});

    Reply handle(std::span<const std::uint8_t> message);

    // The answer that refuses a message: its type and object, 0xF0 and the refused operation.
    static Bytes rejection(std::span<const std::uint8_t> message);
    // An item read or write answered with the given status instead of being carried out; empty
    // when message is not a well-formed item read or write.
    static Bytes itemStatusAnswer(std::span<const std::uint8_t> message, std::uint8_t status);

    // The unit has rebooted: it is back in its power-up mode and has forgotten staged writes.
    void boot();
    // The computer opened a new link (the old one is gone): staged writes are forgotten.
    void linkOpened();

    std::uint8_t mode() const { return m_mode; }
    void setMode(std::uint8_t mode) { m_mode = mode; }
    bool inCommissioningMode() const { return m_mode == link::kModeCommissioning; }
    std::uint8_t powerUpMode() const { return m_options.powerUpMode; }
    bool transactionOpen() const { return m_transactionOpen; }
    std::size_t stagedWrites() const { return m_staged.size(); }
    std::uint32_t firmware() const { return m_firmware; }
    const GsmCells& gsmCells() const { return m_gsmCells; }
    UnitMonitor& monitor() { return m_monitor; }

    // The stored bytes of an item (aliases resolved); null for an unknown item.
    const Bytes* stored(ItemKey key) const;
    // Stores a value at once, bypassing modes, access and transactions (commands, state file);
    // the value must pass the item's check.
    ItemStatus set(ItemKey key, std::span<const std::uint8_t> value);
    // Every stored item, by key.
    const std::map<ItemKey, Bytes>& items() const { return m_items; }
    // Counts applied changes, so that a host knows when to save.
    std::uint64_t changeCount() const { return m_changes; }
    // The firmware images and the flash area a download fills.
    SoftwareImages& images() { return m_images; }
    const SoftwareImages& images() const { return m_images; }
    // Makes the image items say what images() holds (after a state was restored).
    void syncImageNames();

private:
    struct Request {
        std::span<const std::uint8_t> message;
        std::uint8_t type = 0;
        std::uint8_t object = 0;
        std::uint8_t operation = 0;
        std::span<const std::uint8_t> data;  // after the operation byte
    };
    using Handler = Reply (UnitModel::*)(const Request&);

    // One row of the routing table: a unit message on an object. kRowObject stands for the
    // message's own object, kItemObjects for every object that has items.
    static constexpr int kRowObject = -1;
    static constexpr int kItemObjects = -2;
    struct Route {
        link::UnitOp message;
        int object;
        bool commissioningOnly;
        Handler handler;
    };
    static const Route kRoutes[];

    Reply readItem(const Request& request);
    Reply writeItem(const Request& request);
    Reply update(const Request& request);
    Reply unitMode(const Request& request);
    Reply reset(const Request& request);
    Reply gsmReceiver(const Request& request);
    Reply imageRequest(const Request& request);
    Reply monitoring(const Request& request);

    void discardTransaction();

    UnitOptions m_options;
    std::uint32_t m_firmware = 0;
    std::uint8_t m_mode = kDefaultPowerUpMode;
    std::map<ItemKey, Bytes> m_items;  // by storage key
    bool m_transactionOpen = false;
    std::vector<std::pair<ItemKey, Bytes>> m_staged;  // in the order written
    std::uint64_t m_changes = 0;
    GsmCells m_gsmCells;
    SoftwareImages m_images;
    std::uint64_t m_imageChanges = 0;
    UnitMonitor m_monitor;
};

}  // namespace orvento::sim
