/*
 * Keeps a process-wide table from class name to implementation and dispatches calls and field
 * reads through it. A JavaClass handle stores just the name, so each use looks the class up again:
 * after a new Register it reaches the new implementation, and after Unregister it logs an error
 * instead of using a stale pointer.
 */
#include "engine/bridge/JavaBridge.hpp"

#include "engine/core/Log.hpp"

namespace Engine::Bridge {

namespace {

std::map<std::string, ClassImplementation, std::less<>>& Classes() {
    // Built on first use, so a registration made during static initialisation also finds it ready.
    // The transparent std::less<> allows lookups by string_view without building a string.
    static std::map<std::string, ClassImplementation, std::less<>> classes;
    return classes;
}

}  // namespace

void JavaRegistry::Register(std::string className, ClassImplementation implementation) {
    // Registering a name again replaces the whole implementation; methods and fields of the
    // earlier one are not merged in.
    Classes().insert_or_assign(std::move(className), std::move(implementation));
}

void JavaRegistry::Unregister(std::string_view className) {
    if (auto it = Classes().find(className); it != Classes().end()) {
        Classes().erase(it);
    }
}

std::optional<JavaClass> JavaClass::Open(std::string_view className) {
    if (!Classes().contains(className)) {
        Log::Error("Java bridge: no class '" + std::string(className) + "' is answered here.");
        return std::nullopt;
    }
    return JavaClass(std::string(className));
}

std::optional<Value> JavaClass::CallStatic(std::string_view method, Arguments arguments) const {
    const auto found = Classes().find(m_Name);
    if (found == Classes().end()) {
        Log::Error("Java bridge: the class '" + m_Name + "' is no longer answered here.");
        return std::nullopt;
    }
    const auto call = found->second.staticMethods.find(method);
    if (call == found->second.staticMethods.end()) {
        Log::Error("Java bridge: the class '" + m_Name + "' has no static method '" +
                   std::string(method) + "'.");
        return std::nullopt;
    }
    // A method without a result still returns a filled optional, holding std::monostate; an empty
    // optional means the call was not made.
    return call->second(arguments);
}

std::optional<Value> JavaClass::GetStatic(std::string_view field) const {
    const auto found = Classes().find(m_Name);
    if (found == Classes().end()) {
        Log::Error("Java bridge: the class '" + m_Name + "' is no longer answered here.");
        return std::nullopt;
    }
    const auto value = found->second.staticFields.find(field);
    if (value == found->second.staticFields.end()) {
        Log::Error("Java bridge: the class '" + m_Name + "' has no static field '" +
                   std::string(field) + "'.");
        return std::nullopt;
    }
    return value->second;
}

}  // namespace Engine::Bridge
