/*
 * Builds a pool's full name from the derived pool's object type and its own name.
 */
#include "framework/pool/ObjectPoolBase.hpp"

#include "framework/core/UtilityText.hpp"

namespace QuorvelFramework::Runtime {

std::string ObjectPoolBase::FullName() const {
    return Utility::Text::GetFullName(ObjectType(), m_Name);
}

}  // namespace QuorvelFramework::Runtime
