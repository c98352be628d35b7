#pragma once

namespace orvento::core {

// What the pointer shows while the link works: the wait cursor while a port opens, the
// working-in-background cursor while a message is on its way.
enum class BusyKind { Wait, Background };

// Shows a busy pointer for the link. begin() and end() come in pairs, from any thread (a driver's
// worker); implementations marshal to their user-interface thread. The command-line tool and the
// tests have none, or record the calls.
class BusyIndicator {
public:
    virtual ~BusyIndicator() = default;
    virtual void begin(BusyKind kind) = 0;
    virtual void end() = 0;
};

// Shows kind for the life of the scope, when there is an indicator.
class BusyScope {
public:
    BusyScope(BusyIndicator* indicator, BusyKind kind) : m_indicator(indicator) {
        if (m_indicator != nullptr) m_indicator->begin(kind);
    }
    ~BusyScope() {
        if (m_indicator != nullptr) m_indicator->end();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BusyIndicator* m_indicator;
};

}  // namespace orvento::core
