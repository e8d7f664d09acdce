#pragma once

#include "engine/assets/FieldCodec.hpp"
#include "engine/render/Material.hpp"
#include "engine/render/Mesh.hpp"
#include "engine/scene/Component.hpp"

namespace Engine {

// Draws a built-in mesh at its object's world transform with a material.
//   {"type": "MeshRenderer", "m_Mesh": "Cylinder", "m_Material": {"m_Color": [0.1, 0.1, 0.1, 1]}}
class MeshRenderer : public Component {
  public:
    static const FieldList<MeshRenderer>& Fields();

    PrimitiveMesh Mesh() const { return m_Mesh; }
    void SetMesh(PrimitiveMesh mesh) { m_Mesh = mesh; }
    Material& GetMaterial() { return m_Material; }
    const Material& GetMaterial() const { return m_Material; }
    bool CastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool cast) { m_CastShadows = cast; }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class Renderer;

    PrimitiveMesh m_Mesh = PrimitiveMesh::Box;
    Material m_Material;
    bool m_CastShadows = true;
    // Where the renderer keeps it, so thousands can come and go cheaply.
    std::size_t m_RendererSlot = 0;
};

}  // namespace Engine
