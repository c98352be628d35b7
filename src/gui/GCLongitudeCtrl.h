#pragma once

#include "gui/GCLatLongAbstractBase.h"

namespace orvento::gui {

// A longitude box: E or W, degrees 0 to 180, minutes and seconds.
class CGCLongitudeCtrl final : public CGCLatLongAbstractBase {
    Q_OBJECT

public:
    CGCLongitudeCtrl(const core::StringTable& strings, core::Prompt& prompt,
                     QWidget* parent = nullptr)
        : CGCLatLongAbstractBase(app::CoordinateKind::Longitude, strings, prompt, parent) {}
};

}  // namespace orvento::gui
