/*
 * Forwards the store channel's start and exit to static methods of a Java class that is opened
 * once, in the constructor. When m_JavaClass is empty the class could not be opened; this is not
 * retried later, so both methods test it before calling.
 */
#include "framework/market/QuorvelMarketsManager.hpp"

#include <string>

#include "framework/core/Log.hpp"

namespace QuorvelFramework::Runtime {

QuorvelMarketsManager::QuorvelMarketsManager()
    : m_JavaClass(Engine::Bridge::JavaClass::Open(JavaClassName)) {}

void QuorvelMarketsManager::Init(std::string_view channel, std::string_view appId) {
    if (!m_JavaClass) {
        Log::Error("The store channel's Java class {0} is missing; the channel is not started.",
                   JavaClassName);
        return;
    }
    m_JavaClass->CallStatic(JavaClassStaticMethod_InitSdk,
                            {std::string(channel), std::string(appId)});
}

void QuorvelMarketsManager::Exit() {
    if (!m_JavaClass) {
        Log::Error("The store channel's Java class {0} is missing; there is no exit flow.",
                   JavaClassName);
        return;
    }
    m_JavaClass->CallStatic(JavaClassStaticMethod_Exit);
}

}  // namespace QuorvelFramework::Runtime
