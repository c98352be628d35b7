#pragma once

#include "gui/GCLatLongAbstractBase.h"

namespace orvento::gui {

// A latitude box: N or S, degrees 0 to 90, minutes and seconds.
class CGCLatitudeCtrl final : public CGCLatLongAbstractBase {
    Q_OBJECT

public:
    CGCLatitudeCtrl(const core::StringTable& strings, core::Prompt& prompt,
                    QWidget* parent = nullptr)
        : CGCLatLongAbstractBase(app::CoordinateKind::Latitude, strings, prompt, parent) {}
};

}  // namespace orvento::gui
