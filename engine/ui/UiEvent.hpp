#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Engine::Ui {

// Listeners of a widget's event (a click, a new value), called in the order they were added.
// A listener may destroy the widget or add and remove listeners: a call goes through the list
// as it was when the call began, which it holds on to; a change made while it is held goes to
// a new list, so a click takes no heap unless its listeners change the listeners.
template <class... Args>
class UiEvent {
  public:
    void AddListener(std::function<void(Args...)> listener) {
        Writable().push_back(std::move(listener));
    }
    void RemoveAllListeners() {
        if (m_Listeners.use_count() == 1) {
            m_Listeners->clear();
        } else {
            m_Listeners.reset();
        }
    }
    std::size_t ListenerCount() const { return m_Listeners ? m_Listeners->size() : 0; }
    void Invoke(Args... args) const {
        if (!m_Listeners || m_Listeners->empty()) {
            return;
        }
        const std::shared_ptr<const List> listeners = m_Listeners;
        for (const auto& listener : *listeners) {
            listener(args...);
        }
    }

  private:
    using List = std::vector<std::function<void(Args...)>>;

    List& Writable() {
        if (!m_Listeners) {
            m_Listeners = std::make_shared<List>();
        } else if (m_Listeners.use_count() > 1) {
            m_Listeners = std::make_shared<List>(*m_Listeners);
        }
        return *m_Listeners;
    }

    std::shared_ptr<List> m_Listeners;
};

}  // namespace Engine::Ui
