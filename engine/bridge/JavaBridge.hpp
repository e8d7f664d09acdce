#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Engine::Bridge {

// A value passed to or returned from a call: nothing, a bool, an integer, a number or a text.
using Value = std::variant<std::monostate, bool, std::int64_t, double, std::string>;
using Arguments = std::vector<Value>;

// What answers one Java class on this machine: its static methods and static fields by name.
struct ClassImplementation {
    std::map<std::string, std::function<Value(const Arguments&)>, std::less<>> staticMethods;
    std::map<std::string, Value, std::less<>> staticFields;
};

// The classes answered here. On a phone the calls would reach the Java side; on a desktop each
// class the game calls has an implementation registered by the program (or a test). Main
// thread.
class JavaRegistry {
  public:
    static void Register(std::string className, ClassImplementation implementation);
    static void Unregister(std::string_view className);
};

// A handle of a Java class, opened by its full name. A class or a member nobody answers is one
// error line naming it, and the call gives nothing: never a crash.
class JavaClass {
  public:
    // Nothing (and the error line) when no implementation answers the class.
    static std::optional<JavaClass> Open(std::string_view className);

    const std::string& Name() const { return m_Name; }
    // The method's result, or nothing (and the error line) when the class has no such method.
    std::optional<Value> CallStatic(std::string_view method, Arguments arguments = {}) const;
    std::optional<Value> GetStatic(std::string_view field) const;

  private:
    explicit JavaClass(std::string name) : m_Name(std::move(name)) {}
    std::string m_Name;
};

}  // namespace Engine::Bridge
