/*
 * Orders a set of item numbers by a record's write list and queues them on the record in that
 * order; queueInWritingOrder only feeds inWritingOrder's result to QueueItem.
 */
#include "records/WritingOrder.h"

#include <algorithm>

namespace orvento::records {

std::vector<std::uint16_t> inWritingOrder(const CDataClass& record,
                                          const std::vector<std::uint16_t>& items) {
    const auto given = [&items](std::uint16_t item) {
        return std::find(items.begin(), items.end(), item) != items.end();
    };
    const auto& list = record.writeList();
    std::vector<std::uint16_t> ordered;
    // The first pass keeps the list's order and drops duplicates: with write list {5, 3, 9} and
    // items {9, 7, 5, 7} it yields {5, 9}.
    for (std::uint16_t item : list)
        if (given(item) && std::find(ordered.begin(), ordered.end(), item) == ordered.end())
            ordered.push_back(item);
    // The second pass appends the items the list lacks, once each and in the order given, so the
    // example ends as {5, 9, 7}.
    for (std::uint16_t item : items)
        if (std::find(list.begin(), list.end(), item) == list.end() &&
            std::find(ordered.begin(), ordered.end(), item) == ordered.end())
            ordered.push_back(item);
    return ordered;
}

void queueInWritingOrder(CDataClass& record, const std::vector<std::uint16_t>& items) {
    for (std::uint16_t item : inWritingOrder(record, items))
        record.QueueItem(item);
}

}  // namespace orvento::records
