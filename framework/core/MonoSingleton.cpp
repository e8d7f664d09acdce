/*
 * Holds the parts of MonoSingleton that do not depend on its type argument: deriving the object
 * name from a type, and the messages Instance() logs while it finds or creates the component.
 */
#include "framework/core/MonoSingleton.hpp"

#include "framework/core/Log.hpp"
#include "framework/core/UtilityText.hpp"

namespace QuorvelFramework::Runtime::MonoSingletonDetail {

std::string SimpleName(const std::type_info& type) {
    std::string full = Utility::Text::GetFullName(type);
    // Template arguments may hold dots of their own; the simple name ends before them.
    std::size_t end = full.find('<');
    // The backward search starts at the '<', so in A.B<C.D> it stops at the dot before B, not the
    // one before D. With no dot at all, the whole name is kept.
    std::size_t dot = full.rfind('.', end == std::string::npos ? std::string::npos : end);
    return full.substr(dot == std::string::npos ? 0 : dot + 1);
}

void LogMoreThanOne(const std::string& simpleName) {
    Log::Error(simpleName + "More than 1!");
}

void LogNoScene(const std::string& simpleName) {
    Log::Error("MonoSingleton " + simpleName + ": there is no current scene to find it in");
}

void LogCreating(const std::string& simpleName) {
    Log::Debug("Instance Name: " + simpleName);
}

void LogCreated(const std::string& objectName) {
    Log::Debug("Add New Singleton " + objectName + " in Game!");
}

void LogExisting(const std::string& objectName) {
    Log::Debug("Already exist: " + objectName);
}

}  // namespace QuorvelFramework::Runtime::MonoSingletonDetail
