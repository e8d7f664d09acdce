#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Animator;

// Code attached to a state of an animator's state machine, told when the state is entered and
// when it is left (by a transition or by playing another state).
class StateBehaviour {
  public:
    virtual ~StateBehaviour() = default;
    virtual void OnStateEnter(Animator&, std::string_view /*state*/) {}
    virtual void OnStateExit(Animator&, std::string_view /*state*/) {}
};

// The state behaviour types that controllers may name, filled once at start-up. Each animator
// makes its own instances.
class StateBehaviourTypes {
  public:
    static StateBehaviourTypes& Global();

    // Registering a name twice keeps the first and reports false.
    template <class T>
    bool Register(std::string name) {
        return Add(std::move(name), [] { return std::make_unique<T>(); });
    }
    bool Has(std::string_view name) const;
    // A new instance, or null for an unknown name.
    std::unique_ptr<StateBehaviour> Create(std::string_view name) const;

  private:
    using Factory = std::function<std::unique_ptr<StateBehaviour>()>;
    bool Add(std::string name, Factory factory);

    std::vector<std::pair<std::string, Factory>> m_Types;
};

}  // namespace Engine
