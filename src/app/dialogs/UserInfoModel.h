#pragma once

#include <optional>

#include "app/dialogs/RecordDialogModel.h"
#include "records/UserData.h"

namespace orvento::app {

// "User Information": who installed the unit, when, and what was done. In view mode it reads and
// shows what the unit holds, editable by a user with full control; in entry mode (after a
// commissioning run) it starts empty and editable without reading. OK writes the four items and
// the dialog closes when the unit took them.
class UserInfoModel final : public RecordDialogModel<records::CUserData> {
public:
    enum class Mode : std::uint8_t { View, Entry };

    static constexpr int kName = 1069;
    static constexpr int kDate = 1070;
    static constexpr int kComments = 1003;
    static constexpr int kActions = 1004;

    // today: the date the picker starts with in entry mode.
    UserInfoModel(const DialogContext& context, Mode mode,
                  std::optional<CalendarDate> today = std::nullopt);

protected:
    bool readsOnOpen() const override { return m_mode == Mode::View; }
    void show() override;
    Outcome validate() override;
    Outcome accept() override;

private:
    void enableEntry(bool enabled);

    Mode m_mode;
};

}  // namespace orvento::app
