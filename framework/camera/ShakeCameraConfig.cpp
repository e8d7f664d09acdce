/*
 * Builds the field lists through which shake configurations are read from data. Each list is a
 * local static, made on the first call and then returned by reference.
 */
#include "framework/camera/ShakeCameraConfig.hpp"

namespace QuorvelFramework::Runtime {

const Engine::FieldList<ShakeCameraConfig>& ShakeCameraConfig::Fields() {
    using C = ShakeCameraConfig;
    // The quoted names are the ones the data uses, so a member can be renamed freely as long as
    // its string stays.
    static const auto fields = Engine::FieldList<C>()
                                   .Field("numberOfShakes", &C::numberOfShakes)
                                   .Field("shakeAmount", &C::shakeAmount)
                                   .Field("rotationAmount", &C::rotationAmount)
                                   .Field("speed", &C::speed)
                                   .Field("decay", &C::decay)
                                   .Field("multiplyByTimeScale", &C::multiplyByTimeScale);
    return fields;
}

const Engine::FieldList<CameraShakeDatabase>& CameraShakeDatabase::Fields() {
    static const auto fields =
        Engine::FieldList<CameraShakeDatabase>().Field("Configs", &CameraShakeDatabase::Configs);
    return fields;
}

}  // namespace QuorvelFramework::Runtime
