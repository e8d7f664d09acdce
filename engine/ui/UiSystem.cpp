/*
 * Each frame BeginFrame lays the canvases out, then routes the pointer and the keys over what that
 * layout gathered; DrawSprites lays out again and paints. Lay sorts the outermost canvases, and
 * Collect walks each tree from parent to child, filling m_Entries in painting order and
 * m_Selectables in tree order. Hit testing reads the entries backwards, so what is painted last is
 * hit first. Both lists hold plain pointers and are rebuilt by each gathering layout, while the
 * hovered, pressed, dragged and selected objects outlive a frame and are therefore kept as Refs.
 */
#include "engine/ui/UiSystem.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/LayoutGroup.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/Shadow.hpp"
#include "engine/ui/UiPainter.hpp"

namespace Engine::Ui {

namespace {

// The keys the selection answers, in the order of UiSystem::m_KeysBefore.
constexpr Key kNavigationKeys[6] = {Key::Up,    Key::Down,  Key::Left,
                                    Key::Right, Key::Enter, Key::Space};

// All four edges count as inside. An area whose min has passed its max on an axis contains no
// point, so masks that don't overlap let nothing be hit.
bool Contains(const UiArea& area, const glm::vec2& point) {
    return point.x >= area.min.x && point.x <= area.max.x && point.y >= area.min.y &&
           point.y <= area.max.y;
}

// The centre of a widget in pixels, or nothing when it lies outside any canvas.
bool CenterInPixels(const Selectable& selectable, glm::vec2& center) {
    const auto* rect = selectable.Owner().GetComponent<UiRect>();
    const auto* canvas = selectable.Owner().GetComponentInParent<Canvas>();
    if (rect == nullptr || canvas == nullptr) {
        return false;
    }
    const glm::vec2 point = rect->Rect().Center();
    // Canvas units run up and pixels run down, hence the minus. With an origin of (640, 360) and a
    // scale of 2, the point (100, 50) lands on pixel (840, 260).
    center = canvas->PixelOrigin() + glm::vec2(point.x, -point.y) * canvas->ScaleFactor();
    return true;
}

}  // namespace

UiSystem& UiSystem::Of(Scene& scene) {
    if (UiSystem* system = scene.GetSystem<UiSystem>(); system != nullptr) {
        return *system;
    }
    return scene.AddSystem<UiSystem>(scene);
}

// x and y are the top-left corner, z and w the width and height. Without a safe area set, the
// result follows the surface of the latest layout.
glm::vec4 UiSystem::SafeAreaPixels() const {
    return m_HasSafeArea ? m_SafeArea : glm::vec4(0.0f, 0.0f, glm::vec2(m_Surface));
}

void UiSystem::AddCanvas(Canvas& canvas) {
    // A canvas listed twice would have its whole tree gathered and painted twice.
    if (std::find(m_Canvases.begin(), m_Canvases.end(), Ref<Canvas>(&canvas)) == m_Canvases.end()) {
        m_Canvases.emplace_back(&canvas);
    }
}

void UiSystem::RemoveCanvas(Canvas& canvas) {
    std::erase(m_Canvases, Ref<Canvas>(&canvas));
}

Selectable* UiSystem::Selected() const {
    return m_Selected.Get();
}

void UiSystem::SetSelected(Selectable* selectable) {
    m_Selected = selectable;
}

void UiSystem::Layout(glm::ivec2 surface) {
    Lay(surface, true);
}

// The search starts at the object itself, so Lay passes a canvas's parent; passing its owner would
// make every canvas find itself. A null object gives false, which makes a canvas on a root object
// an outermost one.
bool UiSystem::InCanvas(const SceneObject* object) {
    for (; object != nullptr; object = object->Parent()) {
        for (std::size_t i = 0; i < object->ComponentCount(); ++i) {
            if ((RolesOf(*object->ComponentAt(i)) & kCanvas) != 0) {
                return true;
            }
        }
    }
    return false;
}

void UiSystem::Lay(glm::ivec2 surface, bool gather) {
    m_Surface = surface;
    m_Gathering = gather;
    // Canvases that are gone must leave the list first: the loop below uses Get() without a null
    // check.
    std::erase_if(m_Canvases, [](const Ref<Canvas>& canvas) { return canvas.Get() == nullptr; });
    m_Sorted.clear();
    for (const Ref<Canvas>& held : m_Canvases) {
        Canvas* canvas = held.Get();
        // A canvas inside another is drawn as part of that one's tree.
        if (canvas->IsActiveAndEnabled() && !InCanvas(canvas->Owner().Parent())) {
            m_Sorted.push_back(canvas);
        }
    }
    // An insertion sort: stable like std::stable_sort, without its scratch buffer (a frame
    // allocates nothing here), and quick for the few canvases there are.
    for (std::size_t i = 1; i < m_Sorted.size(); ++i) {
        Canvas* canvas = m_Sorted[i];
        std::size_t at = i;
        // Only a strictly greater order moves along, so equal orders keep the order in which the
        // canvases were added. Orders 1 (first), 0, 1 (second) become 0, 1 (first), 1 (second).
        for (; at > 0 && m_Sorted[at - 1]->SortOrder() > canvas->SortOrder(); --at) {
            m_Sorted[at] = m_Sorted[at - 1];
        }
        m_Sorted[at] = canvas;
    }
    // Both lists are emptied even when nothing is gathered, so after SkipSprites they stay empty
    // until the next gathering layout.
    m_Entries.clear();
    m_Selectables.clear();
    // The main camera's view, worked out for the first world-space canvas.
    CanvasView view;
    bool viewKnown = false;
    const Camera* camera = nullptr;
    for (Canvas* canvas : m_Sorted) {
        if (canvas->Mode() == Canvas::RenderMode::WorldSpace && !viewKnown) {
            // Set before the camera is looked up, so a scene without a main camera is asked only
            // once per layout.
            viewKnown = true;
            camera = Camera::Main();
            if (camera != nullptr && surface.x > 0 && surface.y > 0) {
                view = {camera->WorldToCameraMatrix(),
                        camera->ProjectionMatrix(static_cast<float>(surface.x) /
                                                 static_cast<float>(surface.y)),
                        camera->FieldOfView()};
            }
        }
        canvas->Place(surface, camera != nullptr ? &view : nullptr);
        if (canvas->Visible()) {
            // The walk starts opaque, blocking and unclipped. The last area means nothing until a
            // mask sets clipped.
            Collect(canvas->Owner(), UiArea{}, {canvas, 1.0f, true, false, UiArea{}});
        }
    }
    m_Gathering = true;
}

// Answers from a 64-place table first, then from the full list, and casts only for a type met for
// the first time. Two types that share a place just push each other out of the table; the list
// still knows both.
std::uint16_t UiSystem::RolesOf(Component& component) {
    const std::type_info* type = &typeid(component);
    // The lowest four address bits are dropped before the remainder is taken: 0x1000 gives place 0
    // and 0x1010 gives place 1.
    TypeRoles& recent =
        m_RecentRoles[(reinterpret_cast<std::uintptr_t>(type) >> 4) % m_RecentRoles.size()];
    if (recent.type == type) {
        return recent.roles;
    }
    for (const TypeRoles& known : m_Roles) {
        if (known.type == type) {
            recent = known;
            return known.roles;
        }
    }
    // The bits add up, and a subclass gets the role of its base as well. The static_casts in
    // Collect and DrawSprites rely on these bits having been set by a successful dynamic_cast.
    std::uint16_t roles = 0;
    roles |= dynamic_cast<UiRect*>(&component) != nullptr ? kRect : 0;
    roles |= dynamic_cast<SafeArea*>(&component) != nullptr ? kSafeArea : 0;
    roles |= dynamic_cast<CanvasGroup*>(&component) != nullptr ? kGroup : 0;
    roles |= dynamic_cast<HorizontalLayoutGroup*>(&component) != nullptr ? kRow : 0;
    roles |= dynamic_cast<RectMask*>(&component) != nullptr ? kMask : 0;
    roles |= dynamic_cast<Graphic*>(&component) != nullptr ? kGraphic : 0;
    roles |= dynamic_cast<Selectable*>(&component) != nullptr ? kSelectable : 0;
    roles |= dynamic_cast<Shadow*>(&component) != nullptr ? kShadow : 0;
    roles |= dynamic_cast<Canvas*>(&component) != nullptr ? kCanvas : 0;
    m_Roles.push_back({type, roles});
    // `recent` refers into the fixed table, not into m_Roles, so the push_back above can't leave
    // it dangling when the list grows.
    recent = m_Roles.back();
    return roles;
}

// Works in a fixed order: the object's own rectangle, then groups, rows and masks, then its
// graphics and widgets, and last its children. The walk is passed by value, so a group or mask
// reaches the objects below it but not its siblings.
void UiSystem::Collect(SceneObject& object, const UiArea& parentArea, Walk walk) {
    // Each component's roles, looked up once for the three passes below (objects with more
    // components than this look the rest up again).
    constexpr std::size_t kKnownRoles = 16;
    std::array<std::uint16_t, kKnownRoles> known{};
    const std::size_t count = object.ComponentCount();
    auto rolesAt = [&](std::size_t i) {
        return i < kKnownRoles ? known[i] : RolesOf(*object.ComponentAt(i));
    };
    UiRect* rect = nullptr;
    bool safeArea = false;
    bool shadowed = false;
    for (std::size_t i = 0; i < count; ++i) {
        Component* component = object.ComponentAt(i);
        const std::uint16_t roles = RolesOf(*component);
        if (i < kKnownRoles) {
            known[i] = roles;
        }
        // The first rectangle on an object is the one that counts.
        if ((roles & kRect) != 0 && rect == nullptr) {
            rect = static_cast<UiRect*>(component);
        }
        safeArea = safeArea || (roles & kSafeArea) != 0;
        shadowed = shadowed || ((roles & kShadow) != 0 && component->IsActiveAndEnabled());
    }
    if (rect != nullptr && safeArea && m_Surface.x > 0 && m_Surface.y > 0) {
        // The safe area in pixels (y down) becomes anchors in the parent (y up).
        const glm::vec4 safe = SafeAreaPixels();
        const glm::vec2 surface(m_Surface);
        // This has to precede RectIn below, which works from the anchors. On a 1280 × 720 surface
        // a safe area of (0, 36, 1280, 648) gives anchors from (0, 0.05) to (1, 0.95): 1 - 684 /
        // 720 at the bottom and 1 - 36 / 720 at the top.
        rect->SetAnchorMin({safe.x / surface.x, 1.0f - (safe.y + safe.w) / surface.y});
        rect->SetAnchorMax({(safe.x + safe.z) / surface.x, 1.0f - safe.y / surface.y});
        rect->SetSizeDelta(glm::vec2(0.0f));
        rect->SetAnchoredPosition(glm::vec2(0.0f));
    }
    // An object without a rectangle hands its parent's area on unchanged.
    const UiArea area = rect != nullptr ? rect->RectIn(parentArea) : parentArea;
    // Groups and masks only shape what is gathered.
    const std::uint16_t shaping = m_Gathering ? kGroup | kRow | kMask : kRow;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t roles = rolesAt(i);
        if ((roles & shaping) == 0) {
            continue;
        }
        Component* component = object.ComponentAt(i);
        if (!component->IsActiveAndEnabled()) {
            continue;
        }
        if ((roles & kGroup) != 0) {
            auto* group = static_cast<CanvasGroup*>(component);
            // Opacities multiply down the tree: a group of 0.5 inside one of 0.5 draws at 0.25, or
            // at 0.5 if it ignores its parents. Blocking needs every group on the way to agree,
            // unless a group ignores those above it.
            walk.alpha = (group->IgnoreParentGroups() ? 1.0f : walk.alpha) * group->Alpha();
            walk.blocks = (group->IgnoreParentGroups() || walk.blocks) && group->BlocksRaycasts();
        } else if ((roles & kRow) != 0) {
            // Needs this object's size, and must run before the children work out their rectangles
            // in the recursion below. That is why rows are arranged even when nothing is gathered.
            static_cast<HorizontalLayoutGroup*>(component)->Arrange(area.Size());
        } else if ((roles & kMask) != 0) {
            // Nested masks leave only their overlap: a clip from x 0 to 100 and a mask from 60 to
            // 160 give 60 to 100. The mask's own object is clipped too, as its graphics are
            // gathered after this pass.
            walk.clip = walk.clipped ? UiArea{glm::max(walk.clip.min, area.min),
                                              glm::min(walk.clip.max, area.max)}
                                     : area;
            walk.clipped = true;
        }
    }
    for (std::size_t i = 0; i < count && m_Gathering; ++i) {
        const std::uint16_t roles = rolesAt(i);
        if ((roles & (kGraphic | kSelectable)) == 0) {
            continue;
        }
        Component* component = object.ComponentAt(i);
        if (!component->IsActiveAndEnabled()) {
            continue;
        }
        if ((roles & kGraphic) != 0) {
            // Added before the children are walked, so a child is painted over its parent and hit
            // before it.
            m_Entries.push_back({static_cast<Graphic*>(component), walk.canvas, area, walk.alpha,
                                 walk.blocks, walk.clipped, walk.clip, shadowed});
        } else if ((roles & kSelectable) != 0) {
            m_Selectables.push_back(static_cast<Selectable*>(component));
        }
    }
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        SceneObject* child = object.Child(i);
        // An inactive child takes its whole subtree out of the layout.
        if (child->ActiveSelf() && !child->IsDestroyed()) {
            Collect(*child, area, walk);
        }
    }
}

// Graphics that don't block are looked through to those beneath. The result is the owner of the
// graphic hit, which may carry no handler; HandlerOf finds that.
SceneObject* UiSystem::HitTest(const glm::vec2& pixel) const {
    for (auto entry = m_Entries.rbegin(); entry != m_Entries.rend(); ++entry) {
        if (!entry->blocks || !entry->graphic->RaycastTarget()) {
            continue;
        }
        // Each entry's canvas has its own origin and scale, so the pixel is converted anew into
        // the units of its area and clip.
        const glm::vec2 point = entry->canvas->ScreenToCanvas(pixel);
        if (Contains(entry->area, point) && (!entry->clipped || Contains(entry->clip, point))) {
            return &entry->graphic->Owner();
        }
    }
    return nullptr;
}

// Climbs from the hit object to the nearest one with an enabled handler. With `drags` it passes
// over handlers that don't drag, so a press on a button inside a draggable list goes to the button
// and the drag to the list.
SceneObject* UiSystem::HandlerOf(SceneObject* hit, bool drags) {
    for (SceneObject* object = hit; object != nullptr; object = object->Parent()) {
        for (std::size_t i = 0; i < object->ComponentCount(); ++i) {
            Component* component = object->ComponentAt(i);
            auto* handler = dynamic_cast<PointerHandler*>(component);
            if (handler != nullptr && component->IsActiveAndEnabled() &&
                (!drags || handler->Drags())) {
                return object;
            }
        }
    }
    return nullptr;
}

// Calls every enabled handler on the one object, without climbing to its parents. A null or
// destroyed object is skipped, so callers can pass what a Ref gives them directly.
template <class Call>
void UiSystem::Send(SceneObject* object, Call call) {
    if (object == nullptr || object->IsDestroyed()) {
        return;
    }
    for (std::size_t i = 0; i < object->ComponentCount(); ++i) {
        Component* component = object->ComponentAt(i);
        if (auto* handler = dynamic_cast<PointerHandler*>(component);
            handler != nullptr && component->IsActiveAndEnabled()) {
            call(*handler);
        }
    }
}

// Compares this frame's pointer with the last one's to tell press, hold and release apart.
// Hovering is settled first, so a newly reached handler gets its enter before its press.
void UiSystem::RoutePointer() {
    const InputState& raw = Input::Raw();
    const glm::vec2 position = raw.pointerPosition;
    const bool held = raw.pointer;
    // While input is held nothing is hit, so the handler hovered until now gets its exit below.
    SceneObject* hit = m_InputHeld ? nullptr : HitTest(position);
    SceneObject* handler = HandlerOf(hit, false);
    PointerEvent event{position, position - m_LastPosition, raw.wheel};
    if (m_InputHeld && m_PointerHeld) {
        // A press in progress ends here, without its click, as if the pointer let go.
        Send(m_Pressed.Get(), [&](PointerHandler& h) { h.OnPointerUp(event); });
        if (m_Dragging) {
            Send(m_Dragged.Get(), [&](PointerHandler& h) { h.OnEndDrag(event); });
        }
        m_Pressed = nullptr;
        m_Dragged = nullptr;
        m_Dragging = false;
    }

    // Handlers are compared, not hits: moving between two graphics under the same handler sends
    // neither exit nor enter.
    if (handler != m_HoverHandler.Get()) {
        Send(m_HoverHandler.Get(), [&](PointerHandler& h) { h.OnPointerExit(event); });
        Send(handler, [&](PointerHandler& h) { h.OnPointerEnter(event); });
        m_HoverHandler = handler;
    }
    m_Hovered = hit;

    if (m_InputHeld) {
        // Nothing is pressed while held; a press held on past it is no click either.
    } else if (held && !m_PointerHeld) {
        m_PressPosition = position;
        m_Dragging = false;
        m_Pressed = handler;
        m_Dragged = HandlerOf(hit, true);
        // Any blocking graphic claims the press, even one without a handler, so a plain panel
        // keeps it from the game.
        if (hit != nullptr) {
            Input::ClaimPointer();
        }
        Send(handler, [&](PointerHandler& h) { h.OnPointerDown(event); });
    } else if (held && m_PointerHeld) {
        // Pressed at (100, 100), the pointer is still pressing at (104, 103), a distance of 5, and
        // starts dragging at (106, 100), a distance of 6.
        if (m_Dragged.Get() != nullptr && !m_Dragging &&
            glm::distance(position, m_PressPosition) >= kDragThreshold) {
            m_Dragging = true;
            Send(m_Dragged.Get(), [&](PointerHandler& h) { h.OnBeginDrag(event); });
        }
        if (m_Dragging && event.delta != glm::vec2(0.0f)) {
            Send(m_Dragged.Get(), [&](PointerHandler& h) { h.OnDrag(event); });
        }
    } else if (!held && m_PointerHeld) {
        SceneObject* pressed = m_Pressed.Get();
        Send(pressed, [&](PointerHandler& h) { h.OnPointerUp(event); });
        if (m_Dragging) {
            Send(m_Dragged.Get(), [&](PointerHandler& h) { h.OnEndDrag(event); });
        } else if (pressed != nullptr && pressed == handler) {
            // A click needs the release over the handler that was pressed, and no drag in between,
            // even if another object was the one dragged.
            Send(pressed, [&](PointerHandler& h) { h.OnPointerClick(event); });
        }
        m_Pressed = nullptr;
        m_Dragged = nullptr;
        m_Dragging = false;
    }
    if (raw.wheel != 0.0f && hit != nullptr) {
        Send(HandlerOf(hit, true), [&](PointerHandler& h) { h.OnScroll(event); });
    }
    // Kept up to date during a hold too, so that a press begun then is already old when the hold
    // ends and never reaches the press branch.
    m_PointerHeld = held;
    m_LastPosition = position;
}

void UiSystem::RouteKeys() {
    const InputState& raw = Input::Raw();
    bool down[6];
    for (std::size_t i = 0; i < 6; ++i) {
        const bool now = raw.keys[static_cast<std::size_t>(kNavigationKeys[i])];
        // While a text field is edited, only Enter (which ends the edit) works the selection:
        // a typed space is text, and the arrows leave the field where it is.
        down[i] = now && !m_KeysBefore[i] && !m_InputHeld &&
                  (!Input::TextEntry() || kNavigationKeys[i] == Key::Enter);
        // Recorded even when the press is ignored; otherwise a key still down after a hold or a
        // text edit would count as newly pressed.
        m_KeysBefore[i] = now;
    }
    Selectable* selected = m_Selected.Get();
    // Only addresses are compared. A widget chosen by SetSelected but absent from the latest
    // layout loses the selection here.
    if (selected != nullptr &&
        std::find(m_Selectables.begin(), m_Selectables.end(), selected) == m_Selectables.end()) {
        // Gone from the screen (hidden, disabled, destroyed).
        m_Selected = nullptr;
        selected = nullptr;
    }
    // In the order of the first four navigation keys and in pixels, where up is negative y.
    static const glm::vec2 kDirections[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        if (!down[i]) {
            continue;
        }
        // The selected widget gets the arrow first; if it uses it, the selection stays where it
        // is.
        if (selected != nullptr && selected->Move(kDirections[i])) {
            Input::ClaimKey(kNavigationKeys[i]);
            continue;
        }
        if (selected == nullptr) {
            // With nothing selected, any arrow picks the first interactable widget in tree order.
            for (Selectable* candidate : m_Selectables) {
                if (candidate->IsInteractable()) {
                    selected = candidate;
                    break;
                }
            }
        } else {
            glm::vec2 from;
            if (!CenterInPixels(*selected, from)) {
                continue;
            }
            Selectable* best = nullptr;
            float bestScore = 0.0f;
            for (Selectable* candidate : m_Selectables) {
                glm::vec2 to;
                if (candidate == selected || !candidate->IsInteractable() ||
                    !CenterInPixels(*candidate, to)) {
                    continue;
                }
                const glm::vec2 offset = to - from;
                const float along = glm::dot(offset, kDirections[i]);
                // Widgets behind, level with or at most half a pixel ahead are no targets for this
                // direction.
                if (along <= 0.5f) {
                    continue;
                }
                // Straight ahead wins over closer but far to the side.
                const float across =
                    std::abs(glm::dot(offset, {kDirections[i].y, -kDirections[i].x}));
                // The lowest score wins. Going right, a widget 100 ahead scores 100, while one 60
                // ahead and 40 aside scores 60 + 80 = 140 and loses.
                const float score = along + 2.0f * across;
                if (best == nullptr || score < bestScore) {
                    best = candidate;
                    bestScore = score;
                }
            }
            if (best != nullptr) {
                selected = best;
            }
        }
        // Nothing found ahead leaves the selection unchanged. The local follows along, so Enter in
        // the same frame submits the newly selected widget.
        m_Selected = selected;
    }
    for (std::size_t i = 4; i < 6; ++i) {
        if (down[i] && selected != nullptr && selected->IsInteractable()) {
            Input::ClaimKey(kNavigationKeys[i]);
            selected->Submit();
        }
    }
}

void UiSystem::BeginFrame(Scene&) {
    Renderer* renderer = m_Scene.GetSystem<Renderer>();
    // Laid out before routing, because hits and selection read the lists this fills.
    Layout(renderer != nullptr ? renderer->Backend().SurfaceSize() : m_HeadlessSize);
    RoutePointer();
    RouteKeys();
}

void UiSystem::DrawSprites(SpriteBatch& batch, glm::ivec2 surfaceSize) {
    if (!m_Drawn) {
        return;
    }
    // Texts and widgets changed during the frame: lay out once more.
    Layout(surfaceSize);
    UiPainter painter(batch);
    for (const Entry& entry : m_Entries) {
        painter.SetTransform(entry.canvas->PixelOrigin(), entry.canvas->ScaleFactor());
        painter.SetAlpha(entry.alpha);
        painter.SetClip(entry.clipped ? &entry.clip : nullptr);
        const glm::vec4 color = entry.graphic->Color() * entry.graphic->Tint();
        SceneObject& owner = entry.graphic->Owner();
        // Shadow copies are painted before the graphic itself and so lie beneath it. Entries
        // without a shadow skip the search.
        for (std::size_t i = 0; entry.shadowed && i < owner.ComponentCount(); ++i) {
            Component* component = owner.ComponentAt(i);
            if ((RolesOf(*component) & kShadow) == 0 || !component->IsActiveAndEnabled()) {
                continue;
            }
            auto* shadow = static_cast<Shadow*>(component);
            for (int copy = 0; copy < shadow->CopyCount(); ++copy) {
                painter.SetEffect(shadow->CopyOffset(copy), &shadow->EffectColor());
                entry.graphic->Paint(painter, entry.area, color);
            }
        }
        // The painter is shared by all entries, so the last copy's offset and colour must be
        // cleared before the graphic is painted.
        painter.SetEffect(glm::vec2(0.0f), nullptr);
        entry.graphic->Paint(painter, entry.area, color);
    }
}

}  // namespace Engine::Ui
