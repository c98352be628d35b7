/*
 * Runs the write of a commissioning run as a chain of record writes, one stage at a time. start
 * subscribes all six records, then begins the queued write with the GPS record. Each writeDone
 * notification for the record whose turn it is advances the chain. On a local link the order is
 * gps, gsm, rf, rtd, system, then q1 ends the queued write; on a remote link system ends it and q1
 * is skipped. A failed write or refused start ends the run with Failed, and done is called at most
 * once.
 */
#include "commissioning/CommissionDlg.h"

namespace orvento::commissioning {

// All state is reset here, so a dialog can run again after an earlier run. If BeginQueuedWrite
// refuses, finish runs inside start, so done may be called before start returns.
void CCommissionDlg::start(WizardRecords& records, bool remote, Done done) {
    m_records = &records;
    m_remote = remote;
    m_done = std::move(done);
    m_result = Result::Running;
    m_percent = 0;
    m_stage = Stage::Gps;
    for (records::CDataClass* r : std::initializer_list<records::CDataClass*>{
             &records.gps, &records.gsm, &records.rf, &records.rtd, &records.system, &records.q1}) {
        r->Subscribe(id());
        r->Register();
    }
    if (!records.gps.BeginQueuedWrite()) finish(Result::Failed);
}

void CCommissionDlg::abort() {
    // Once the run has ended this does nothing, so done is never called a second time.
    if (m_stage != Stage::Ended) finish(Result::Failed);
}

std::string CCommissionDlg::percentText() const {
    return std::to_string(m_percent) + " %";
}

// The percent becomes 100 only on Written. A failure keeps the last stage's value, for example 33
// when the RF write fails.
void CCommissionDlg::finish(Result result) {
    m_stage = Stage::Ended;
    m_result = result;
    if (result == Result::Written) m_percent = 100;
    if (m_done) {
        // Taken out first: the one told may start the next run from it.
        Done done = std::move(m_done);
        // A moved-from std::function is left in an unspecified state, so it is cleared explicitly
        // to keep a later finish from calling it again.
        m_done = nullptr;
        done(result);
    }
}

core::LResult CCommissionDlg::onMessage(core::Message& msg) {
    // Messages that arrive before start or after the end are ignored.
    if (m_stage == Stage::Ended || m_records == nullptr) return 0;
    const records::CDataClass* expected = nullptr;
    switch (m_stage) {
        case Stage::Gps:
            expected = &m_records->gps;
            break;
        case Stage::Gsm:
            expected = &m_records->gsm;
            break;
        case Stage::Rf:
            expected = &m_records->rf;
            break;
        case Stage::Rtd:
            expected = &m_records->rtd;
            break;
        case Stage::System:
            expected = &m_records->system;
            break;
        case Stage::Q1:
            expected = &m_records->q1;
            break;
        case Stage::Ended:
            return 0;
    }
    // Only the write end of the record whose turn it is counts.
    if (msg.id != expected->notifications().writeDone ||
        static_cast<core::WindowId>(msg.lParam) != expected->id())
        return 0;
    // Any wParam other than 1 counts as a failed write and ends the run.
    if (msg.wParam != 1) {
        finish(Result::Failed);
        return 0;
    }
    advance();
    return 0;
}

// The percent rises roughly in sixths: 17, 33, 50, 67, 83, then 100 at the end. A remote run jumps
// from 67 straight to 100, because the system write ends the transaction.
void CCommissionDlg::advance() {
    bool started = true;
    switch (m_stage) {
        case Stage::Gps:
            m_percent = 17;
            m_stage = Stage::Gsm;
            started = m_records->gsm.StartWrite();
            break;
        case Stage::Gsm:
            m_percent = 33;
            m_stage = Stage::Rf;
            started = m_records->rf.StartWrite();
            break;
        case Stage::Rf:
            m_percent = 50;
            m_stage = Stage::Rtd;
            started = m_records->rtd.StartWrite();
            break;
        case Stage::Rtd:
            m_percent = 67;
            m_stage = Stage::System;
            started =
                m_remote ? m_records->system.EndQueuedWrite() : m_records->system.StartWrite();
            break;
        case Stage::System:
            if (m_remote) {
                finish(Result::Written);
                return;
            }
            m_percent = 83;
            m_stage = Stage::Q1;
            started = m_records->q1.EndQueuedWrite();
            break;
        case Stage::Q1:
            finish(Result::Written);
            return;
        case Stage::Ended:
            return;
    }
    if (!started) finish(Result::Failed);
}

}  // namespace orvento::commissioning
