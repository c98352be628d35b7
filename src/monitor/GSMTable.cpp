/*
 * Turns GSM rows into what the list, the clipboard and the commissioning report show: cell
 * strings, text colours, backgrounds, level bars, a tab-separated text and report rows. Missing
 * values (empty rows, kNoValue, the RSSI floor, equal extremes) appear as dashes instead of
 * numbers. Each function reads only its row and the thresholds in GSMTable.h, so all three outputs
 * agree.
 */
#include "monitor/GSMTable.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace orvento::monitor {

namespace {

// Formats into a 128-byte buffer; vsnprintf cuts longer output to 127 characters and still
// terminates it.
__attribute__((format(printf, 1, 2))) std::string printed(const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// 1.49 gives 14, -0.75 gives -7, and the missing-value 255.0 gives 2550.
std::int16_t tenths(double value) {
    // Truncated towards zero, as the report has always stored them.
    return static_cast<std::int16_t>(static_cast<int>(value * 10.0));
}

}  // namespace

// -91 and -39 dBm are out of range, while -90 and -40 are in.
bool rssiOutOfRange(std::int16_t rssi) {
    return rssi < kRssiLow || rssi >= kRssiHigh;
}

// Compares in tenths; 2.0 is within the limit, 2.05 is too high, and a missing drift never counts.
bool driftTooHigh(double drift) {
    return drift != kNoValue && std::fabs(drift) * 10.0 > kDriftLimit * 10.0;
}

std::string rowLabel(int row) {
    return row == 0 ? std::string("Ref") : printed("N%d", row);
}

// The label column always shows the row label; an empty row shows dashes in value columns and
// nothing in bar columns.
std::string cellText(const GSMRow& row, int index, Column column) {
    if (column == Column::Label) return rowLabel(index);
    if (row.empty()) {
        switch (column) {
            case Column::Bsic:
            case Column::Bcch:
                return "-----";
            case Column::RssiBar:
            case Column::DriftBar:
                return "";
            default:
                return "----";
        }
    }
    switch (column) {
        case Column::Label:
        case Column::RssiBar:
        case Column::DriftBar:
            return "";
        case Column::Bsic:
            return row.bsic == kBsicNotDecoded ? "-----" : printed("%d", row.bsic);
        case Column::Bcch:
            return row.bcch == kEmptyValue ? "-----" : printed("%d", row.bcch);
        case Column::Rssi:
            return row.rssi == kRssiFloor ? "---- dBm" : printed("%d dBm", row.rssi);
        // Equal extremes, either none yet or a single sample, show dashes instead of a range.
        case Column::RssiRange:
            return row.rssiMin == row.rssiMax ? "---- dBm"
                                              : printed("%d / %d dBm", row.rssiMin, row.rssiMax);
        case Column::Drift:
            return row.drift == kNoValue ? "---- m/s" : printed("%.1f m/s", row.drift);
        case Column::DriftRange:
            return row.driftMin == row.driftMax
                       ? "---- m/s"
                       : printed("%.1f / %.1f m/s", row.driftMin, row.driftMax);
        // Missing bounds show dashes, equal bounds one value, differing bounds a range.
        case Column::Ber:
            if (row.berLow == kNoValue || row.berHigh == kNoValue) return "---- %";
            if (row.berLow != row.berHigh)
                return printed("%.1f - %.1f %%", row.berLow, row.berHigh);
            return printed("%.1f %%", row.berLow);
    }
    return "";
}

Colour textColour(const GSMRow& row, Column column) {
    if (column == Column::Rssi && rssiOutOfRange(row.rssi)) return Colour::Bad;
    if (column == Column::Drift && driftTooHigh(row.drift)) return Colour::Bad;
    return Colour::WindowText;
}

Colour background(Column column) {
    return column == Column::Label ? Colour::Label : Colour::Window;
}

std::optional<Bar> bar(const GSMRow& row, Column column) {
    // Length is the level above -120 dBm over 120 dB: -90 dBm gives 25%, -39 dBm gives 67%.
    if (column == Column::RssiBar) {
        // The mark stands at -90 dBm: 30 of the 120 dB the bar spans.
        return Bar{(row.rssi - kRssiFloor) * 100 / 120,
                   rssiOutOfRange(row.rssi) ? Colour::Bad : Colour::Good, 30 * 100 / 120};
    }
    // With no drift the bar has no length; otherwise |drift| over 4.0 m/s, capped at 100: 3.0 m/s
    // gives 75%, 5.0 m/s gives 100%. The mark at 50% is the 2.0 m/s limit.
    if (column == Column::DriftBar) {
        Bar drift{std::nullopt, driftTooHigh(row.drift) ? Colour::Bad : Colour::Good, 50};
        if (row.drift != kNoValue) {
            const double percent = std::fabs(row.drift) * 10.0 * 100.0 / (kDriftFullScale * 10.0);
            drift.percent = static_cast<int>(std::min(100.0, percent));
        }
        return drift;
    }
    return std::nullopt;
}

// RSSI range and drift columns fall back to dashes when their extremes or the drift are missing;
// drift shows a range only once its extremes exist.
std::string clipboardText(const GSMRows& rows) {
    std::string text =
        "GSM STATUS\r\n\r\n"
        "BSIC \tBCCH \tRSSI    \tRSSI Min / Max\tDrift   \tDrift Min / Max \tBER     \r\n"
        "-----\t-----\t--------\t--------------\t--------\t----------------\t-------\r\n";
    for (const GSMRow& row : rows) {
        if (row.rssiMin == kNoRssiExtreme)
            text += printed("%5d\t%5d\t%4d dBm\t -- dBm\t", row.bsic, row.bcch, row.rssi);
        else
            text += printed("%5d\t%5d\t%4d dBm\t%4d /%4d dBm\t", row.bsic, row.bcch, row.rssi,
                            row.rssiMin, row.rssiMax);
        if (row.drift == kNoValue)
            text += "  --    \t   --   \t\t";
        else if (row.driftMin == kNoValue)
            text += printed("%4.1f m/s\t   --   \t\t", row.drift);
        else
            text += printed("%4.1f m/s\t  %4.1f / %4.1f m/s  \t", row.drift, row.driftMin,
                            row.driftMax);
        if (row.berLow != row.berHigh)
            text += printed("%.1f - %.1f %%\r\n", row.berLow, row.berHigh);
        else if (row.berLow != kNoValue)
            text += printed("%.1f %%\r\n", row.berLow);
        else
            text += " --\r\n";
    }
    return text;
}

// Rows with an unknown or undecoded BSIC are skipped; the rest keep their row order, with drift
// and BER converted by tenths().
std::vector<ReportRow> reportRows(const GSMRows& rows) {
    std::vector<ReportRow> report;
    for (const GSMRow& row : rows) {
        if (!row.bsicKnown()) continue;
        report.push_back({row.bcch, row.bsic, row.rssi, tenths(row.drift), tenths(row.berLow),
                          tenths(row.berHigh)});
    }
    return report;
}

}  // namespace orvento::monitor
