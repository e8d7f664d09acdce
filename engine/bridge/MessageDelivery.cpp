/*
 * Finds the named object in the current scene and passes the message to it, returning that
 * object's own answer. A missing scene and a missing object take the same path: one error line and
 * false.
 */
#include "engine/bridge/MessageDelivery.hpp"

#include <string>

#include "engine/core/Log.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Engine::Bridge {

bool SendMessage(std::string_view objectName, std::string_view method, std::string_view message) {
    Scene* scene = Scene::Current();
    SceneObject* object = scene != nullptr ? scene->FindObject(objectName, true) : nullptr;
    if (object == nullptr) {
        Log::Error("Native message " + std::string(method) + ": no scene object '" +
                   std::string(objectName) + "' receives it.");
        return false;
    }
    return object->SendMessage(method, message);
}

}  // namespace Engine::Bridge
