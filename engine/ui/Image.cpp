/*
 * Turns a sprite, or a plain colour when there is no texture, into quads and triangles for a
 * UiPainter. Paint chooses by material name: the circle mask replaces the picture, while the shine
 * is laid over it. PaintPicture then chooses by type between a whole quad, nine sliced pieces, a
 * cropped quad and a radial fan. The picture comes from GetSprite, which loads it from the stored
 * path on first use unless a setter has already supplied one. Areas have y running up while
 * texture v runs down, so the code that maps one to the other flips the vertical axis.
 */
#include "engine/ui/Image.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/Log.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/SpriteSheet.hpp"
#include "engine/ui/UiPainter.hpp"

namespace Engine::Ui {

// A sprite found in a sheet wins over a texture at the same path. An empty path gives a sprite
// without a texture, which the painting code draws as plain colour.
Sprite Sprite::Load(std::string_view resourcePath) {
    Sprite sprite;
    sprite.path = resourcePath;
    if (resourcePath.empty()) {
        return sprite;
    }
    if (std::optional<Sprite> fromSheet = SpriteSheet::FindSprite(resourcePath)) {
        return *fromSheet;
    }
    sprite.texture = LoadTexture(resourcePath);
    sprite.nativeSize = glm::vec2(sprite.texture->Width(), sprite.texture->Height());
    return sprite;
}

// The list is built once, on the first call, with the fields shared by all graphics ahead of this
// class's own. "m_Sprite" fills just the path; the picture itself waits for GetSprite.
const FieldList<Image>& Image::Fields() {
    static const FieldList<Image> fields = [] {
        FieldList<Image> list;
        AddGraphicFields(list)
            .Field("m_Sprite", &Image::m_SpritePath)
            .Field("m_Type", &Image::m_Type)
            .Field("m_FillMethod", &Image::m_FillMethod)
            .Field("m_FillAmount", &Image::m_FillAmount)
            .Field("m_FillOrigin", &Image::m_FillOrigin)
            .Field("m_FillClockwise", &Image::m_FillClockwise)
            .Field("m_Material", &Image::m_Material);
        return list;
    }();
    return fields;
}

// m_Loaded is set even when the result has no texture, so an empty path is not looked up again at
// each paint. The reference is to this image's own member, so a later SetSprite changes what it
// shows.
const Sprite& Image::GetSprite() {
    if (!m_Loaded) {
        m_Sprite = Sprite::Load(m_SpritePath);
        m_Loaded = true;
    }
    return m_Sprite;
}

void Image::SetSprite(Sprite sprite) {
    // The path is copied before the move, which would leave sprite.path unspecified.
    m_SpritePath = sprite.path;
    m_Sprite = std::move(sprite);
    m_Loaded = true;
}

void Image::SetSprite(std::string_view resourcePath) {
    // A sheet's sprite is copied into this image's own, whose storage stays: an image that
    // changes between sprites of sheets (a grade, an icon) takes no heap.
    if (const Sprite* fromSheet =
            resourcePath.empty() ? nullptr : SpriteSheet::FindInSheet(resourcePath)) {
        m_Sprite = *fromSheet;
        m_SpritePath = m_Sprite.path;
        m_Loaded = true;
        return;
    }
    // Reached for an empty path, which clears the picture, and for a name FindInSheet did not
    // find.
    SetSprite(Sprite::Load(resourcePath));
}

// std::clamp would let a NaN through, so the finite test comes first; infinities become 0 as well.
void Image::SetFillAmount(float amount) {
    m_FillAmount = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
}

// Changes nothing when the object has no UiRect or the sprite has no texture.
void Image::SetNativeSize() {
    auto* rect = Owner().GetComponent<UiRect>();
    const Sprite& sprite = GetSprite();
    if (rect == nullptr || sprite.Empty()) {
        return;
    }
    const SceneObject* parent = Owner().Parent();
    const UiRect* parentRect = parent != nullptr ? parent->GetComponent<UiRect>() : nullptr;
    // A parent without a UiRect counts as size zero. With a parent 200 wide, anchors at 0.25 and
    // 0.75 and a sprite 150 wide, the anchors give 100, so the size delta becomes 50.
    const glm::vec2 parentSize =
        parentRect != nullptr ? parentRect->Rect().Size() : glm::vec2(0.0f);
    // Split anchors already give part of the size.
    rect->SetSizeDelta(sprite.Size() - (rect->AnchorMax() - rect->AnchorMin()) * parentSize);
}

// Checking at creation keeps this to one message; Paint needs no check of its own, as an unknown
// name matches neither material and falls through to PaintPicture.
void Image::OnCreate() {
    if (!m_Material.empty() && m_Material != kCircleMask && m_Material != kShine) {
        Log::Error("Image on '" + Owner().Name() + "': there is no UI material '" + m_Material +
                   "'; it is drawn plainly");
    }
}

void Image::Paint(UiPainter& painter, const UiArea& area, const glm::vec4& color) {
    // The mask returns before GetSprite is called, so a sprite set on this image is neither drawn
    // nor loaded here.
    if (m_Material == kCircleMask) {
        PaintCircleMask(painter, area, color);
        return;
    }
    PaintPicture(painter, area, color);
    if (m_Material == kShine) {
        PaintShine(painter, area, color);
    }
}

void Image::PaintShine(UiPainter& painter, const UiArea& area, const glm::vec4& color) {
    const float slider = m_MaterialValues.GetFloat("_WaveSlider");
    const glm::vec2 size = area.Size();
    // A zero width would make half zero and alphaAt divide by it.
    if (!std::isfinite(slider) || size.x <= 0.0f || size.y <= 0.0f) {
        return;
    }
    // The band rises from clear at its edges to kShineAlpha in its middle; the part outside the
    // image is cut off, its alpha where the cut falls kept.
    const float half = 0.5f * kShineWidth * size.x;
    // The travel is the image's width plus half a band on each side. For an image 100 wide, half
    // is 12.5, so the middle goes from -12.5 at slider 0, through 50 at 0.5, to 112.5 at 1,
    // measured from the left edge.
    const float middle = area.min.x - half + (size.x + 2.0f * half) * slider;
    const float alpha = kShineAlpha * color.a;
    const auto alphaAt = [&](float x) {
        return alpha * std::max(0.0f, 1.0f - std::abs(x - middle) / half);
    };
    // Colours blend linearly across a triangle, so the band is split at its peak; a single quad
    // from edge to edge would have clear corners and show nothing.
    const float stops[3] = {middle - half, middle, middle + half};
    for (int i = 0; i < 2; ++i) {
        const float left = std::max(stops[i], area.min.x);
        const float right = std::min(stops[i + 1], area.max.x);
        if (right <= left) {
            // This half of the band lies wholly outside the image.
            continue;
        }
        const glm::vec4 low(1.0f, 1.0f, 1.0f, alphaAt(left));
        const glm::vec4 high(1.0f, 1.0f, 1.0f, alphaAt(right));
        const glm::vec2 a(left, area.min.y), b(right, area.min.y), c(right, area.max.y),
            d(left, area.max.y);
        const glm::vec2 uvs[3] = {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
        // No texture is passed, so the band covers the whole rectangle, including where the sprite
        // is transparent.
        painter.Triangle({a, b, c}, uvs, nullptr, {low, high, high});
        painter.Triangle({a, c, d}, uvs, nullptr, {low, high, low});
    }
}

void Image::PaintPicture(UiPainter& painter, const UiArea& area, const glm::vec4& color) {
    const Sprite& sprite = GetSprite();
    const Engine::Image* texture = sprite.texture.get();
    // Clamped again because the field loader writes m_FillAmount directly, without SetFillAmount.
    const float fill = std::clamp(m_FillAmount, 0.0f, 1.0f);
    if (m_Type == Type::Sliced && sprite.border != glm::vec4(0.0f) && texture != nullptr) {
        PaintSliced(painter, area, color);
        return;
    }
    // A sliced image without a border or texture also ends up here, as does a full fill, which
    // needs no cropping.
    if (m_Type != Type::Filled || fill >= 1.0f) {
        painter.Quad(area, texture, sprite.uv, color);
        return;
    }
    if (fill <= 0.0f) {
        return;
    }
    if (m_FillMethod == FillMethod::Radial360) {
        PaintRadial(painter, area, color);
        return;
    }
    UiArea part = area;
    // Measured within the sprite, not the texture; sprite.Part converts it at the end. It is
    // cropped together with the area, so the picture is uncovered rather than squashed. With a
    // width of 200, a fill of 0.25 and origin 1, the quad is the right-hand 50 units and u runs
    // from 0.75 to 1.
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};
    const glm::vec2 size = area.Size();
    // Origins other than 1 count as the near edge: left or bottom.
    const bool fromFar = m_FillOrigin == 1;
    if (m_FillMethod == FillMethod::Horizontal) {
        if (fromFar) {
            part.min.x = area.max.x - size.x * fill;
            uv.x = 1.0f - fill;
        } else {
            part.max.x = area.min.x + size.x * fill;
            uv.z = fill;
        }
    } else {
        // v runs downwards: the bottom of the picture is v = 1.
        if (fromFar) {
            part.min.y = area.max.y - size.y * fill;
            uv.w = fill;
        } else {
            part.max.y = area.min.y + size.y * fill;
            uv.y = 1.0f - fill;
        }
    }
    painter.Quad(part, texture, sprite.Part(uv), color);
}

void Image::PaintCircleMask(UiPainter& painter, const UiArea& area, const glm::vec4& color) {
    const glm::vec4 at = m_MaterialValues.GetColor("_CircleScreenPos");
    const float width = m_MaterialValues.GetFloat("_CircleWidth");
    const glm::vec4 whole{0.0f, 0.0f, 1.0f, 1.0f};
    const float scale = painter.Scale() > 0.0f ? painter.Scale() : 1.0f;
    // Written as !(width > 0) so that a NaN width also lands here and the whole area is covered.
    if (!(width > 0.0f) || !std::isfinite(width) || !std::isfinite(at.x) || !std::isfinite(at.y)) {
        painter.Quad(area, nullptr, whole, color);
        return;
    }
    // The hole in canvas units: pixels from the bottom-left corner are units times the scale.
    const glm::vec2 center((at.x - painter.Origin().x) / scale, at.y / scale);
    const float outer = width / scale;
    // The edge is subtracted in pixels before scaling, so it stays kMaskEdge pixels wide at any
    // scale: width 100 at scale 2 gives outer 50 and inner 48. For a radius below kMaskEdge, inner
    // is 0 and the fade reaches the centre.
    const float inner = std::max(width - kMaskEdge, 0.0f) / scale;
    // Drops empty or inverted strips. A hole wholly above the area, for instance, makes the lower
    // strip cover everything and the upper one vanish here.
    auto quad = [&](float x0, float y0, float x1, float y1) {
        if (x1 > x0 && y1 > y0) {
            painter.Quad(UiArea{{x0, y0}, {x1, y1}}, nullptr, whole, color);
        }
    };
    // Below and above the hole, then strips beside it whose inner edges are the circle's
    // chords, then the soft edge: a ring from clear (inside) to the mask's colour.
    quad(area.min.x, area.min.y, area.max.x, std::min(center.y - outer, area.max.y));
    quad(area.min.x, std::max(center.y + outer, area.min.y), area.max.x, area.max.y);
    constexpr int kSteps = 48;
    constexpr float kPi = 3.14159265358979f;
    const glm::vec2 noUv[3] = {glm::vec2(0.0f), glm::vec2(0.0f), glm::vec2(0.0f)};
    // Holding chord ends inside the area makes a strip shrink to nothing where the circle passes
    // the left or right edge.
    auto side = [&](float x) { return std::clamp(x, area.min.x, area.max.x); };
    // Takes the left and right x at y0, then the left and right x at y1.
    auto trapezoid = [&](float xa0, float xb0, float y0, float xa1, float xb1, float y1) {
        if (y1 <= area.min.y || y0 >= area.max.y || y1 <= y0) {
            return;
        }
        // Cut to the rectangle's height along the chord.
        const float low = std::max(y0, area.min.y);
        const float high = std::min(y1, area.max.y);
        // Fractions of the strip's height where the cut falls. A strip from y 0 to 10 cut at 4 has
        // t0 = 0.4, so a left edge going from x 20 to 30 starts at 24.
        const float t0 = (low - y0) / (y1 - y0);
        const float t1 = (high - y0) / (y1 - y0);
        const float a0 = xa0 + (xa1 - xa0) * t0;
        const float b0 = xb0 + (xb1 - xb0) * t0;
        // The upper ends are worked out from the uncut lower ends, so xa0 and xb0 may be replaced
        // only afterwards.
        xa1 = xa0 + (xa1 - xa0) * t1;
        xb1 = xb0 + (xb1 - xb0) * t1;
        xa0 = a0;
        xb0 = b0;
        y0 = low;
        y1 = high;
        const glm::vec2 first[3] = {{xa0, y0}, {xb0, y0}, {xb1, y1}};
        const glm::vec2 second[3] = {{xa0, y0}, {xb1, y1}, {xa1, y1}};
        painter.Triangle(first, noUv, nullptr, color);
        painter.Triangle(second, noUv, nullptr, color);
    };
    // Goes from the circle's bottom (angle 0) to its top (pi) in steps of 3.75 degrees, drawing
    // one strip on each side.
    for (int k = 0; k < kSteps; ++k) {
        const float a0 = kPi * static_cast<float>(k) / kSteps;
        const float a1 = kPi * static_cast<float>(k + 1) / kSteps;
        const float y0 = center.y - outer * std::cos(a0);
        const float y1 = center.y - outer * std::cos(a1);
        const float w0 = outer * std::sin(a0);
        const float w1 = outer * std::sin(a1);
        trapezoid(area.min.x, side(center.x - w0), y0, area.min.x, side(center.x - w1), y1);
        trapezoid(side(center.x + w0), area.max.x, y0, side(center.x + w1), area.max.x, y1);
    }
    // Same red, green and blue as the mask, so only the alpha changes across the ring.
    const glm::vec4 clear(glm::vec3(color), 0.0f);
    // Twice the steps over the full circle gives the same angles as the strips, so the ring's
    // outer corners meet the chord ends. Changing one count without the other would open gaps or
    // overlaps.
    for (int k = 0; k < 2 * kSteps; ++k) {
        const float a0 = kPi * static_cast<float>(k) / kSteps;
        const float a1 = kPi * static_cast<float>(k + 1) / kSteps;
        const glm::vec2 d0(std::sin(a0), -std::cos(a0));
        const glm::vec2 d1(std::sin(a1), -std::cos(a1));
        const glm::vec2 first[3] = {center + d0 * inner, center + d0 * outer, center + d1 * outer};
        const glm::vec2 second[3] = {center + d0 * inner, center + d1 * outer, center + d1 * inner};
        const glm::vec4 firstColors[3] = {clear, color, color};
        const glm::vec4 secondColors[3] = {clear, color, clear};
        painter.Triangle(first, noUv, nullptr, firstColors);
        painter.Triangle(second, noUv, nullptr, secondColors);
    }
}

void Image::PaintSliced(UiPainter& painter, const UiArea& area, const glm::vec4& color) {
    const Sprite& sprite = GetSprite();
    // Keeps the divisions below away from zero for a sprite without a size.
    const glm::vec2 native = glm::max(sprite.nativeSize, glm::vec2(1e-3f));
    // Left and bottom, right and top edges; where the area cannot hold both they shrink alike.
    glm::vec2 low(sprite.border.x, sprite.border.y);
    glm::vec2 high(sprite.border.z, sprite.border.w);
    const glm::vec2 size = area.Size();
    // Borders of 30 and 10 in a width of 20 become 15 and 5, keeping their ratio and leaving no
    // middle.
    for (int axis = 0; axis < 2; ++axis) {
        const float both = low[axis] + high[axis];
        if (both > size[axis] && both > 0.0f) {
            low[axis] *= size[axis] / both;
            high[axis] *= size[axis] / both;
        }
    }
    // Three spans per axis in the area (y up) and in the sprite (0..1, v down).
    const float xs[4] = {area.min.x, area.min.x + low.x, area.max.x - high.x, area.max.x};
    const float ys[4] = {area.min.y, area.min.y + low.y, area.max.y - high.y, area.max.y};
    // Uses the unshrunk borders, so a shrunken edge still shows its whole border, only smaller. A
    // sprite 64 wide with borders of 16 is split at 0.25 and 0.75.
    const float us[4] = {0.0f, sprite.border.x / native.x, 1.0f - sprite.border.z / native.x, 1.0f};
    const float vs[4] = {1.0f, 1.0f - sprite.border.y / native.y, sprite.border.w / native.y, 0.0f};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const UiArea piece{{xs[column], ys[row]}, {xs[column + 1], ys[row + 1]}};
            // A border of zero, or a middle squeezed out by the shrinking, leaves nothing to draw.
            if (piece.max.x <= piece.min.x || piece.max.y <= piece.min.y) {
                continue;
            }
            // Row 0 is the bottom one and vs falls as ys rises, so the top v of a piece is vs[row
            // + 1].
            const glm::vec4 part{us[column], vs[row + 1], us[column + 1], vs[row]};
            painter.Quad(piece, sprite.texture.get(), sprite.Part(part), color);
        }
    }
}

// Draws a fan of triangles around the centre. Angles are taken in a square from -1 to 1 and then
// stretched to the area, so a quarter fill ends at the middle of a side even in a wide rectangle.
void Image::PaintRadial(UiPainter& painter, const UiArea& area, const glm::vec4& color) {
    const Sprite& sprite = GetSprite();
    const Engine::Image* texture = sprite.texture.get();
    const glm::vec2 center = area.Center();
    const glm::vec2 half = area.Size() * 0.5f;
    // Directions as angles in radians, counter-clockwise from +x; the origins are bottom,
    // right, top and left.
    static constexpr float kPi = 3.14159265358979f;
    const float starts[4] = {-kPi * 0.5f, 0.0f, kPi * 0.5f, kPi};
    // SetFillOrigin takes any integer, so the index is held inside the table.
    const float start = starts[std::clamp(m_FillOrigin, 0, 3)];
    const float sweep = 2.0f * kPi * std::clamp(m_FillAmount, 0.0f, 1.0f);
    // Angles grow counter-clockwise, so clockwise is negative: origin 2 with a fill of 0.25 goes
    // from 90 degrees down to 0, the top right quarter.
    const float direction = m_FillClockwise ? -1.0f : 1.0f;
    // A point on the rectangle's edge in a direction, and its texture coordinates.
    auto edge = [&](float angle) {
        const glm::vec2 d(std::cos(angle), std::sin(angle));
        // Scales the direction until its larger component is 1: 45 degrees gives (1, 1). The 1e6
        // stands in for a division by nearly zero and loses to the other axis in the min.
        const float reach = std::min(std::abs(d.x) > 1e-6f ? 1.0f / std::abs(d.x) : 1e6f,
                                     std::abs(d.y) > 1e-6f ? 1.0f / std::abs(d.y) : 1e6f);
        return d * reach;
    };
    auto toArea = [&](const glm::vec2& unit) { return center + unit * half; };
    const glm::vec4 whole = sprite.Part({0.0f, 0.0f, 1.0f, 1.0f});
    auto toUv = [&](const glm::vec2& unit) {
        return glm::mix(glm::vec2(whole.x, whole.y), glm::vec2(whole.z, whole.w),
                        glm::vec2((unit.x + 1.0f) * 0.5f, (1.0f - unit.y) * 0.5f));
    };
    // Steps of at most about 5 degrees, and at least one.
    const int steps = std::max(1, static_cast<int>(std::ceil(sweep / (kPi / 36.0f))));
    glm::vec2 previous = edge(start);
    for (int i = 1; i <= steps; ++i) {
        // Each angle is computed from the start, so rounding does not build up and the last one
        // lands on the full sweep.
        const glm::vec2 next =
            edge(start + direction * sweep * static_cast<float>(i) / static_cast<float>(steps));
        const glm::vec2 corners[3] = {center, toArea(previous), toArea(next)};
        const glm::vec2 uvs[3] = {toUv(glm::vec2(0.0f)), toUv(previous), toUv(next)};
        painter.Triangle(corners, uvs, texture, color);
        previous = next;
    }
}

}  // namespace Engine::Ui
