/*
 * Ties each content field name of a burst to its member, in a list built on the first call and
 * shared afterwards.
 */
#include "engine/particles/ParticleBurst.hpp"

namespace Engine {

const FieldList<ParticleBurst>& ParticleBurst::Fields() {
    static const FieldList<ParticleBurst> fields =
        FieldList<ParticleBurst>()
            .Field("m_Time", &ParticleBurst::m_Time)
            .Field("m_Count", &ParticleBurst::m_Count)
            .Field("m_Cycles", &ParticleBurst::m_Cycles)
            .Field("m_Interval", &ParticleBurst::m_Interval);
    return fields;
}

}  // namespace Engine
