#pragma once

#include <array>
#include <cstdint>
#include <typeinfo>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Renderer.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/ui/UiRect.hpp"

namespace Engine::Ui {

class Canvas;
class Graphic;
class PointerHandler;
class Selectable;

// The scene's user interface: each frame, right after the input is read, it lays out every
// enabled canvas, routes the pointer to the topmost graphic that blocks it (claiming the press
// from the game) and moves the keys' selection; in the drawing step it adds every canvas's
// graphics to the renderer's sprites. Without a renderer (headless) layout and events work the
// same on a surface of SetSurfaceSize (1280 × 720 by default).
// Added by the first canvas or widget that needs it; add it after the input system.
class UiSystem final : public SceneSystem, public SpriteLayer {
  public:
    SystemOrder Order() const override { return SystemOrder::Ui; }
    // A press that moves this many pixels becomes a drag.
    static constexpr float kDragThreshold = 6.0f;

    explicit UiSystem(Scene& scene) : m_Scene(scene) {}
    static UiSystem& Of(Scene& scene);

    void SetSurfaceSize(glm::ivec2 size) { m_HeadlessSize = size; }
    // Whether the interface is drawn (on unless switched off, for measuring what drawing it
    // costs); it is laid out and takes input either way.
    void SetDrawn(bool drawn) { m_Drawn = drawn; }
    bool Drawn() const { return m_Drawn; }
    // While held (a pause over the whole game), the interface takes neither the pointer nor the
    // keys: what the pointer was over is left, a press in progress ends without its click, and
    // a press that began while held never becomes one.
    void SetInputHeld(bool held) { m_InputHeld = held; }
    bool InputHeld() const { return m_InputHeld; }
    glm::ivec2 SurfaceSize() const { return m_Surface; }
    // The part of the surface, in pixels from the top-left corner, clear of notches and
    // rounded corners (the whole surface unless set); SafeArea objects follow it.
    void SetSafeArea(const glm::vec4& pixels) {
        m_SafeArea = pixels;
        m_HasSafeArea = true;
    }
    glm::vec4 SafeAreaPixels() const;

    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);

    Selectable* Selected() const;
    void SetSelected(Selectable* selectable);
    // The object the pointer is over (the topmost blocking graphic's), or null.
    SceneObject* Hovered() const { return m_Hovered.Get(); }
    // Whether the pointer is over a graphic that blocks it.
    bool PointerOverUi() const { return m_Hovered.Get() != nullptr; }

    // Lay out every canvas for a surface now (the frame does this itself).
    void Layout(glm::ivec2 surface);

    void BeginFrame(Scene& scene) override;
    void DrawSprites(SpriteBatch& batch, glm::ivec2 surfaceSize) override;
    // Nothing is drawn, but the layout is kept as fresh as a drawn frame's for whoever reads
    // rectangles between frames; only what the next frame's own layout reads is not gathered.
    void SkipSprites(glm::ivec2 surfaceSize) override { Lay(surfaceSize, false); }

  private:
    struct Entry {
        Graphic* graphic;
        Canvas* canvas;
        UiArea area;
        float alpha;
        bool blocks;
        bool clipped;
        UiArea clip;
        // Its object carries a Shadow or an Outline.
        bool shadowed;
    };
    struct Walk {
        Canvas* canvas;
        float alpha;
        bool blocks;
        bool clipped;
        UiArea clip;
    };
    // What the layout and the drawing do with a component, worked out once per type (casts
    // between its types compare type names, which took a good part of a frame).
    enum Role : std::uint16_t {
        kRect = 1,
        kSafeArea = 2,
        kGroup = 4,
        kRow = 8,
        kMask = 16,
        kGraphic = 32,
        kSelectable = 64,
        kShadow = 128,
        kCanvas = 256,
    };
    struct TypeRoles {
        const std::type_info* type = nullptr;
        std::uint16_t roles = 0;
    };
    std::uint16_t RolesOf(Component& component);
    // Lay every canvas out; the graphics to draw and hit and the widgets to select are gathered
    // only when asked for.
    void Lay(glm::ivec2 surface, bool gather);
    // Whether an object or one above it carries a canvas.
    bool InCanvas(const SceneObject* object);
    void Collect(SceneObject& object, const UiArea& parentArea, Walk walk);
    SceneObject* HitTest(const glm::vec2& pixel) const;
    void RoutePointer();
    void RouteKeys();
    template <class Call>
    static void Send(SceneObject* object, Call call);
    static SceneObject* HandlerOf(SceneObject* hit, bool drags);

    Scene& m_Scene;
    std::vector<Ref<Canvas>> m_Canvases;
    std::vector<Canvas*> m_Sorted;
    std::vector<Entry> m_Entries;
    std::vector<Selectable*> m_Selectables;
    // The few component types met so far, and the last one met at each place of a small
    // table by the type's address, which answers most lookups at once.
    std::vector<TypeRoles> m_Roles;
    std::array<TypeRoles, 64> m_RecentRoles{};
    bool m_Gathering = true;
    glm::ivec2 m_HeadlessSize{1280, 720};
    glm::ivec2 m_Surface{0};
    glm::vec4 m_SafeArea{0.0f};
    bool m_HasSafeArea = false;
    bool m_Drawn = true;
    bool m_InputHeld = false;

    // Pointer state across frames.
    bool m_PointerHeld = false;
    glm::vec2 m_LastPosition{0.0f};
    glm::vec2 m_PressPosition{0.0f};
    Ref<SceneObject> m_Hovered;
    Ref<SceneObject> m_HoverHandler;
    Ref<SceneObject> m_Pressed;
    Ref<SceneObject> m_Dragged;
    bool m_Dragging = false;
    // Keys.
    Ref<Selectable> m_Selected;
    std::array<bool, 6> m_KeysBefore{};
};

}  // namespace Engine::Ui
