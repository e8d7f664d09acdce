#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace Engine::Ui {

// Listeners of a widget's event (a click, a new value), called in the order they were added.
// A listener may destroy the widget or add listeners: the call goes through a copy.
template <class... Args>
class UiEvent {
  public:
    void AddListener(std::function<void(Args...)> listener) {
        m_Listeners.push_back(std::move(listener));
    }
    void RemoveAllListeners() { m_Listeners.clear(); }
    std::size_t ListenerCount() const { return m_Listeners.size(); }
    void Invoke(Args... args) const {
        if (m_Listeners.empty()) {
            return;
        }
        const std::vector<std::function<void(Args...)>> listeners = m_Listeners;
        for (const auto& listener : listeners) {
            listener(args...);
        }
    }

  private:
    std::vector<std::function<void(Args...)>> m_Listeners;
};

}  // namespace Engine::Ui
