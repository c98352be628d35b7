#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "commissioning/CommissionReport.h"
#include "core/MessageWindow.h"
#include "core/StringTable.h"
#include "link/CommHandler.h"

namespace orvento::monitor {
class GpsStatusModel;
class InstallStatusModel;
class GSMStatusModel;
class HandlerViewLink;
}  // namespace orvento::monitor

namespace orvento::commissioning {

// Reads the live values a commissioning report shows, once: one poll each of the GPS status, the
// installation status and the GSM receiver's search result, through the status views' models, in
// commissioning mode. The GSM poll asks for the receiver's current result only; it starts no
// search, so the unit's receiver is left as it is.
class MeasurementReader final : public core::MessageWindow {
public:
    // How long the three answers may take together; what has not come by then keeps its default
    // (no position, "Unknown" status, no cells).
    static constexpr std::chrono::milliseconds kLimit{8000};
    static constexpr unsigned kLimitTimer = 1;

    // complete: every view answered with values (a refused or lost request leaves its view's
    // defaults).
    using Done = std::function<void(const LiveMeasurements&, bool complete)>;

    MeasurementReader(core::MessageLoop& loop, link::CCommHandler& handler,
                      const core::StringTable& strings);
    ~MeasurementReader() override;

    // Sends the three polls; done is told once, on the loop. A reader already reading is left.
    void start(Done done);
    // Ends a read without telling anyone.
    void cancel();
    bool reading() const { return m_reading; }
    const LiveMeasurements& measurements() const { return m_live; }

    core::LResult onMessage(core::Message& msg) override;

private:
    void noteAnswer(std::uint8_t object, bool isMonitoring);
    void finish(bool complete);
    void stopModels();

    link::CCommHandler& m_handler;
    const core::StringTable& m_strings;
    std::unique_ptr<monitor::HandlerViewLink> m_viewLink;
    std::unique_ptr<monitor::GpsStatusModel> m_gps;
    std::unique_ptr<monitor::InstallStatusModel> m_install;
    std::unique_ptr<monitor::GSMStatusModel> m_gsm;
    Done m_done;
    LiveMeasurements m_live;
    bool m_reading = false;
    bool m_registered = false;
    // An answer (or a failure) came for each request; the model took a value from it.
    bool m_gpsAnswered = false;
    bool m_installAnswered = false;
    bool m_gsmAnswered = false;
    bool m_gpsTaken = false;
    bool m_installTaken = false;
};

}  // namespace orvento::commissioning
