#pragma once

#include "app/dialogs/DialogModel.h"
#include "records/GPSData.h"

namespace orvento::app {

// "Advanced GPS Parameters", opened from the GPS dialog: five setup strings for the receiver,
// typed afresh each time. OK stores them in the GPS dialog's record (each queues its item); the
// GPS dialog itself sends nothing.
class AdvancedGpsModel final : public DialogModel {
public:
    static constexpr int kSetup1 = 1051;  // setup string n (1-5): kSetup1 + n - 1

    AdvancedGpsModel(const core::StringTable& strings, records::CGPSData& record);

protected:
    Outcome validate() override;
    Outcome accept() override;

private:
    records::CGPSData& m_record;
};

}  // namespace orvento::app
