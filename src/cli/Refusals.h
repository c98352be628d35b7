#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/RecordFields.h"
#include "core/MessageWindow.h"
#include "records/DataClass.h"

namespace orvento::cli {

// What the unit said when it refused a request of a record's batch.
struct Refusal {
    enum class Kind {
        ItemStatus,         // an item read or write answered with a non-zero status
        TransactionStatus,  // a begin or end update answered with a non-zero status
        Rejected,           // the request answered with operation 0xF0
    };
    Kind kind = Kind::ItemStatus;
    bool writing = false;
    std::uint16_t item = 0;  // the item, or the begin/end update id
    std::uint8_t status = 0;
};

// Watches the answers to one record's requests and remembers the last refusal, so that a failed
// batch can say which field the unit refused and with which status. Register it with the handler
// before the record: it then sees an answer while the record's queue still holds the item in
// flight.
class RefusalWatch final : public core::MessageWindow {
public:
    RefusalWatch(core::MessageLoop& loop, const records::CDataClass& record);

    const std::optional<Refusal>& last() const { return m_last; }
    void clear() { m_last.reset(); }

    core::LResult onMessage(core::Message& msg) override;

private:
    const records::CDataClass& m_record;
    std::optional<Refusal> m_last;
};

// "the unit refused to write gpsAntennaDelay (item 0x2007): status 0x05". Fields named are those of
// given that the item carries, else those of table.
std::string refusalText(const Refusal& refusal, const RecordTable& table,
                        const std::vector<const FieldEntry*>& given = {});

}  // namespace orvento::cli
