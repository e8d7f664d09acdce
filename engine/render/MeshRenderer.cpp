/*
 * Keeps each enabled mesh renderer in its scene's Renderer, which gathers them for drawing, and
 * lists the fields content can set.
 */
#include "engine/render/MeshRenderer.hpp"

#include "engine/render/Renderer.hpp"

namespace Engine {

const FieldList<MeshRenderer>& MeshRenderer::Fields() {
    static const FieldList<MeshRenderer> fields =
        FieldList<MeshRenderer>()
            .Field("m_Mesh", &MeshRenderer::m_Mesh)
            .Field("m_Material", &MeshRenderer::m_Material)
            .Field("m_CastShadows", &MeshRenderer::m_CastShadows);
    return fields;
}

void MeshRenderer::OnEnable() {
    Renderer::Of(GetScene()).AddMesh(*this);
}

void MeshRenderer::OnDisable() {
    // Looks the renderer up without Renderer::Of, which would add a new one to a scene that has
    // none.
    if (Renderer* renderer = GetScene().GetSystem<Renderer>(); renderer != nullptr) {
        renderer->RemoveMesh(*this);
    }
}

}  // namespace Engine
