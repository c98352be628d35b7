#pragma once

#include <cstdint>
#include <vector>

#include "records/DataClass.h"

namespace orvento::records {

// A record's writing order: the items of its write list in that list's order, then the items it
// writes that the list leaves out (the GPS self-survey time), in the order given. Whatever order
// the values were set in, a queued write sends its items in this order.
std::vector<std::uint16_t> inWritingOrder(const CDataClass& record,
                                          const std::vector<std::uint16_t>& items);

// Queues items in the record's writing order, each once. Call it with every item a change will
// queue before its setters run: their QueueItem calls then find the items in place.
void queueInWritingOrder(CDataClass& record, const std::vector<std::uint16_t>& items);

}  // namespace orvento::records
