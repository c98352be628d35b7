#pragma once

#include <functional>
#include <string>

#include "commissioning/WizardRecords.h"
#include "core/MessageWindow.h"

namespace orvento::commissioning {

// The progress of a commissioning run: writes the six records one after another as one update
// transaction (begin before the GPS record's items, end after the last record's) and shows how far
// it got. On a remote link the Q1 record is not written and the system record ends the
// transaction.
class CCommissionDlg final : public core::MessageWindow {
public:
    enum class Result { Running = 0, Written = 1, Failed = 2 };
    using Done = std::function<void(Result)>;

    explicit CCommissionDlg(core::MessageLoop& loop) : MessageWindow(loop) {}

    // Starts the writes of records (which it subscribes to); done is told the result once, on the
    // loop. remote: the link is remote.
    void start(WizardRecords& records, bool remote, Done done);
    // Ends the run at once with Failed; no end of the transaction is sent.
    void abort();

    Result result() const { return m_result; }
    int percent() const { return m_percent; }
    // "17 %"
    std::string percentText() const;

    core::LResult onMessage(core::Message& msg) override;

private:
    enum class Stage { Gps, Gsm, Rf, Rtd, System, Q1, Ended };

    void advance();
    void finish(Result result);

    WizardRecords* m_records = nullptr;
    bool m_remote = false;
    Done m_done;
    Stage m_stage = Stage::Ended;
    Result m_result = Result::Running;
    int m_percent = 0;
};

}  // namespace orvento::commissioning
