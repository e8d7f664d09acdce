/*
 * Binds the field names of the nitrous colour data to struct members, so a tier's three gradients
 * and the list of tiers can be reached by name. Each table is built on the first call and returned
 * by reference afterwards.
 */
#include "game/round/N2OSystemEffectDatabase.hpp"

namespace Skarden {

const Engine::FieldList<N2OSystemColor>& N2OSystemColor::Fields() {
    static const auto fields = Engine::FieldList<N2OSystemColor>()
                                   .Field("In", &N2OSystemColor::In)
                                   .Field("Out", &N2OSystemColor::Out)
                                   .Field("Particles", &N2OSystemColor::Particles);
    return fields;
}

const Engine::FieldList<N2OSystemEffectDatabase>& N2OSystemEffectDatabase::Fields() {
    static const auto fields = Engine::FieldList<N2OSystemEffectDatabase>().Field(
        "N2OSystemColors", &N2OSystemEffectDatabase::N2OSystemColors);
    return fields;
}

}  // namespace Skarden
