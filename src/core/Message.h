#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <utility>

namespace orvento::core {

// Identifies a message window. Ids are never reused within a loop, so a message addressed to a
// window that has gone can never reach a newer one.
using WindowId = std::uint64_t;
inline constexpr WindowId kNoWindow = 0;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// An owned, type-erased object travelling with a message (for example an LmuMessage). It is freed
// together with the message unless a receiver takes it out.
class Payload {
public:
    Payload() = default;
    template <class T>
    explicit Payload(std::unique_ptr<T> value)
        : m_value(value.release(), [](void* p) { delete static_cast<T*>(p); }),
          m_type(&typeid(T)) {}

    Payload(Payload&&) noexcept = default;
    Payload& operator=(Payload&&) noexcept = default;
    Payload(const Payload&) = delete;
    Payload& operator=(const Payload&) = delete;
    ~Payload() = default;

    explicit operator bool() const { return m_value != nullptr; }

    template <class T>
    bool holds() const {
        return m_value && *m_type == typeid(T);
    }

    // The object when it is a T, otherwise nullptr.
    template <class T>
    T* get() const {
        return holds<T>() ? static_cast<T*>(m_value.get()) : nullptr;
    }

    // Takes the object out when it is a T (the payload is empty afterwards); otherwise nullptr and
    // the payload keeps what it holds.
    template <class T>
    std::unique_ptr<T> take() {
        if (!holds<T>()) return nullptr;
        m_type = nullptr;
        return std::unique_ptr<T>(static_cast<T*>(m_value.release()));
    }

private:
    using Deleter = void (*)(void*);
    std::unique_ptr<void, Deleter> m_value{nullptr, nullptr};
    const std::type_info* m_type = nullptr;
};

// A window message: id, wParam, and a numeric lParam and/or an owned payload.
struct Message {
    std::uint32_t id = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    Payload payload;

    Message() = default;
    Message(std::uint32_t msgId, WParam w = 0, LParam l = 0) : id(msgId), wParam(w), lParam(l) {}
    Message(std::uint32_t msgId, WParam w, Payload p)
        : id(msgId), wParam(w), payload(std::move(p)) {}
};

}  // namespace orvento::core
