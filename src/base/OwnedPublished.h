#pragma once

#include "Published.h"

namespace tavilo {

// A published value that everyone may read and observe but only `Owner` may assign. Run state
// and command tokens are changed by their owner's operations alone; handing out this type
// instead of a plain Published makes a stray assignment from a view a compile error.
template<typename T, typename Owner>
class OwnedPublished {
public:
    OwnedPublished() = default;
    explicit OwnedPublished(T initial)
        : m_value(std::move(initial))
    {
    }
    OwnedPublished(const OwnedPublished&) = delete;
    OwnedPublished& operator=(const OwnedPublished&) = delete;

    const T& get() const { return m_value.get(); }
    const T& operator()() const { return m_value(); }

    [[nodiscard]] Subscription observe(Observer<T> observer) const { return m_value.observe(std::move(observer)); }
    [[nodiscard]] Subscription observeChanges(Observer<T> observer) const
    {
        return m_value.observeChanges(std::move(observer));
    }
    Source<T> source() const { return m_value.source(); }
    size_t observerCount() const { return m_value.observerCount(); }

    // For code written against a plain read-only Published.
    const Published<T>& published() const { return m_value; }

private:
    friend Owner;

    OwnedPublished& operator=(T value)
    {
        m_value = std::move(value);
        return *this;
    }
    void set(T value) { m_value.set(std::move(value)); }

    Published<T> m_value;
};

} // namespace tavilo
