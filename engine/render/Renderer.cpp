/*
 * Gathers a scene's meshes, lights, cameras, particles and sprites into one RenderFrame and hands
 * it to a backend. Draw leads the way: sprites are collected, BuildFrame sets the lighting, makes
 * one pass per camera and copies the sprites, then the backend renders, waiting captures are read
 * back and the picture is presented. Lights are built before the passes, because a pass's shadow
 * matrix uses the sun. The buckets and sorting lists are members reused from pass to pass, so they
 * are cleared before they are filled again.
 */
#include "engine/render/Renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.hpp"
#include "engine/core/StartTimeline.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/RenderSettings.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Engine {

// Opaque instances that can share one draw call, being alike in mesh, texture and shadow casting.
// The instances stay as they were found and order holds indices into them, so the two lists must
// be cleared and filled together.
struct Renderer::Bucket {
    PrimitiveMesh mesh;
    const Image* texture;
    bool castShadows;
    std::vector<MeshInstance> instances;
    // Each instance's squared distance from the camera and its index, sorted to draw front to
    // back (sorting these moves far less than sorting the instances themselves).
    std::vector<std::pair<float, std::uint32_t>> order;
};

namespace {

// A camera's view volume as six planes (xyz inward normal, w distance).
struct Frustum {
    std::array<glm::vec4, 6> planes;

    // Reads the planes out of the clip matrix. A point is inside when x, y and z all lie between
    // -w and w, so the fourth row plus or minus each other row gives a plane that is positive
    // inside.
    explicit Frustum(const glm::mat4& clip) {
        glm::vec4 rows[4];
        for (int i = 0; i < 4; ++i) {
            rows[i] = glm::vec4(clip[0][i], clip[1][i], clip[2][i], clip[3][i]);
        }
        planes = {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1],
                  rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
        for (glm::vec4& plane : planes) {
            // Dividing by the normal's length turns plane values into world distances, which Sees
            // compares with a radius.
            plane /= glm::length(glm::vec3(plane));
        }
    }
    bool Sees(const glm::vec3& center, float radius) const {
        for (const glm::vec4& plane : planes) {
            // Rejects a sphere only when it is wholly behind one plane. One near a corner may pass
            // although it is outside, which costs a draw but loses nothing visible.
            if (glm::dot(glm::vec3(plane), center) + plane.w < -radius) {
                return false;
            }
        }
        return true;
    }
};

// The first three columns are the scaled axes; comparing squared lengths leaves one square root to
// take. A scale of (1, 2, 3) gives 3, so a bounding radius of about 2.6.
float LargestAxisScale(const glm::mat4& model) {
    return std::sqrt(std::max({glm::dot(glm::vec3(model[0]), glm::vec3(model[0])),
                               glm::dot(glm::vec3(model[1]), glm::vec3(model[1])),
                               glm::dot(glm::vec3(model[2]), glm::vec3(model[2]))}));
}

// A stable sort that needs no buffer (std::stable_sort asks the heap for one each time), for
// the few cameras and lights of a frame.
template <class Iterator, class Less>
void InsertionSort(Iterator first, Iterator last, Less less) {
    for (Iterator i = first; i != last; ++i) {
        // upper_bound lands after equal elements, which keeps the sort stable, and rotate slides
        // element i into that place: 1, 3, 2 becomes 1, 2, 3 at the third step.
        std::rotate(std::upper_bound(first, i, *i, less), i, std::next(i));
    }
}

float Luminance(const glm::vec3& color) {
    return 0.2126f * color.r + 0.7152f * color.g + 0.0722f * color.b;
}

}  // namespace

Renderer::Renderer(std::unique_ptr<RenderBackend> backend) {
    SetBackend(std::move(backend));
}

Renderer::~Renderer() = default;

// Adds the renderer on first use, so a component can enable without anyone having set one up.
Renderer& Renderer::Of(Scene& scene) {
    if (Renderer* renderer = scene.GetSystem<Renderer>(); renderer != nullptr) {
        return *renderer;
    }
    return scene.AddSystem<Renderer>();
}

void Renderer::SetBackend(std::unique_ptr<RenderBackend> backend) {
    // Null is replaced by the backend that draws nothing, so the other methods use m_Backend
    // without a check.
    m_Backend = backend != nullptr ? std::move(backend) : CreateNullRenderBackend();
}

void Renderer::SetQuality(const RenderQuality& quality) {
    m_Quality = quality;
    m_Quality.antiAliasing = std::clamp(quality.antiAliasing, 0, 16);
    m_Quality.shadowMapSize = std::clamp(quality.shadowMapSize, 256, 8192);
    // Clamping alone would let NaN through, as comparisons with it are false, so values that are
    // not finite become 1.
    m_Quality.renderScale =
        std::isfinite(quality.renderScale) ? std::clamp(quality.renderScale, 0.25f, 1.0f) : 1.0f;
}

void Renderer::AddMesh(MeshRenderer& mesh) {
    mesh.m_RendererSlot = m_Meshes.size();
    m_Meshes.push_back(&mesh);
}

void Renderer::RemoveMesh(MeshRenderer& mesh) {
    const std::size_t slot = mesh.m_RendererSlot;
    // The slot alone proves nothing, as a mesh never added has slot 0 too; comparing the pointer
    // makes removing an unregistered mesh do nothing.
    if (slot >= m_Meshes.size() || m_Meshes[slot] != &mesh) {
        return;
    }
    // The last mesh fills the gap, so removal takes constant time but does not keep the order.
    // Removing B from A, B, C, D leaves A, D, C, and D's slot becomes 1. If the mesh is itself the
    // last, it is just popped.
    m_Meshes[slot] = m_Meshes.back();
    m_Meshes[slot]->m_RendererSlot = slot;
    m_Meshes.pop_back();
}

Font& Renderer::DebugFont() {
    if (m_DebugFont == nullptr) {
        m_DebugFont = Font::LoadDefault();
    }
    return *m_DebugFont;
}

void Renderer::DrawDebugText(float x, float y, std::string_view text, const glm::vec4& color) {
    Font& font = DebugFont();
    // The dark copy goes first so that the text lies over it. Its alpha follows the text's, 0.4
    // giving 0.3, so both fade together.
    m_Sprites.DrawText(font, {x + 1.0f, y + 1.0f}, text, kDebugTextHeight,
                       glm::vec4(0.0f, 0.0f, 0.0f, 0.75f * color.a));
    m_Sprites.DrawText(font, {x, y}, text, kDebugTextHeight, color);
}

void Renderer::RequestScreenshot(std::filesystem::path file) {
    m_Screenshots.push_back(std::move(file));
}

void Renderer::BuildLights(const glm::vec3& viewer) {
    m_Frame.sun = SunLight{};
    m_Frame.lights.clear();
    // Starts below zero so that a black directional light can still become the sun; the strict
    // comparison keeps the first of two equally bright ones.
    float brightest = -1.0f;
    std::vector<std::pair<float, LocalLight>>& local = m_LocalLights;
    local.clear();
    for (const Light* light : m_Lights) {
        const Transform& transform = light->GetTransform();
        const glm::vec3 color = glm::vec3(light->Color()) * std::max(light->Intensity(), 0.0f);
        if (light->Type() == LightType::Directional) {
            if (Luminance(color) > brightest) {
                brightest = Luminance(color);
                m_Frame.sun = {true, glm::normalize(transform.Forward()), color, light->Shadows()};
            }
            continue;
        }
        LocalLight data;
        data.position = transform.Position();
        data.range = std::max(light->Range(), 0.001f);
        data.direction = glm::normalize(transform.Forward());
        data.color = color;
        if (light->Type() == LightType::Spot) {
            // A spot angle of 60 gives a half-angle of 30 degrees: cosOuter is about 0.87 and
            // cosInner, at 24 degrees, about 0.91. Cosines fall as angles grow, so the inner one
            // is the larger.
            const float half = glm::radians(std::clamp(light->SpotAngle(), 1.0f, 179.0f) * 0.5f);
            data.cosOuter = std::cos(half);
            // The last fifth of the cone fades out, so its edge is soft.
            data.cosInner = std::cos(half * 0.8f);
        }
        // The key is the viewer's distance from the edge of the light's range, negative when
        // inside it. A light 20 away with range 15 (key 5) is thus kept before one 12 away with
        // range 4 (key 8).
        local.emplace_back(glm::distance(viewer, data.position) - data.range, data);
    }
    InsertionSort(local.begin(), local.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < local.size() && i < Light::kMaxLocalLights; ++i) {
        m_Frame.lights.push_back(local[i].second);
    }
}

const RenderFrame& Renderer::BuildFrame(Scene& scene, glm::ivec2 size) {
    m_Frame.size = size;
    m_Frame.environment =
        m_Settings.empty() ? LightingEnvironment{} : m_Settings.front()->Environment();
    m_Frame.quality = m_Quality;
    m_Stats = RenderStats{};

    std::vector<const Camera*>& cameras = m_SortedCameras;
    // Sorting a copy leaves m_Cameras alone; cameras of equal depth keep their order in it.
    cameras.assign(m_Cameras.begin(), m_Cameras.end());
    InsertionSort(cameras.begin(), cameras.end(),
                  [](const Camera* a, const Camera* b) { return a->Depth() < b->Depth(); });
    const Camera* main = Camera::Main();
    // Local lights are chosen once for all passes, around the main camera, or the world origin
    // when there is none.
    BuildLights(main != nullptr ? main->GetTransform().Position() : glm::vec3(0.0f));

    // A surface with no area gets aspect 1 instead of a division by zero.
    const float aspect =
        size.x > 0 && size.y > 0 ? static_cast<float>(size.x) / static_cast<float>(size.y) : 1.0f;
    m_Frame.passes.resize(cameras.size());
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        BuildPass(scene, *cameras[i], aspect, m_Frame.passes[i]);
        m_Frame.passes[i].clearColor = i == 0;
    }
    m_Frame.spriteVertices.assign(m_Sprites.Vertices().begin(), m_Sprites.Vertices().end());
    m_Frame.spriteRuns.assign(m_Sprites.Runs().begin(), m_Sprites.Runs().end());
    return m_Frame;
}

void Renderer::BuildPass(Scene& scene, const Camera& camera, float aspect, CameraPass& pass) {
    pass.view = camera.WorldToCameraMatrix();
    pass.projection = camera.ProjectionMatrix(aspect);
    const glm::mat4 cameraToWorld = glm::inverse(pass.view);
    pass.position = glm::vec3(cameraToWorld[3]);
    pass.right = glm::normalize(glm::vec3(cameraToWorld[0]));
    pass.up = glm::normalize(glm::vec3(cameraToWorld[1]));
    pass.clearColorValue = camera.ClearColor();
    // Needs pass.view, the sun, the environment and the quality to be set already.
    pass.shadowMatrix = m_Frame.SunShadows() ? ShadowMatrix(camera, pass, aspect) : glm::mat4(1.0f);
    GatherMeshes(pass);
    GatherParticles(scene, pass);
}

void Renderer::GatherMeshes(CameraPass& pass) {
    const Frustum frustum(pass.projection * pass.view);
    for (Bucket& bucket : m_Buckets) {
        bucket.instances.clear();
        bucket.order.clear();
    }
    m_Transparent.clear();
    std::size_t last = 0;
    // Siblings usually follow one another (a template's parts are listed as they were made),
    // so the parent's world matrix is worked out once for them all.
    const Transform* lastParent = nullptr;
    // The identity matches the null lastParent, so objects without a parent are right from the
    // first one on.
    glm::mat4 parentWorld(1.0f);
    for (const MeshRenderer* renderer : m_Meshes) {
        const Transform& transform = renderer->GetTransform();
        const Transform* parent = transform.Parent();
        if (parent != lastParent) {
            lastParent = parent;
            parentWorld = parent != nullptr ? parent->LocalToWorld() : glm::mat4(1.0f);
        }
        const glm::mat4 model = parentWorld * transform.LocalMatrix();
        const float radius = kPrimitiveBoundingRadius * LargestAxisScale(model);
        if (!frustum.Sees(glm::vec3(model[3]), radius)) {
            // Counted in each pass, so an object outside the views of two cameras adds 2.
            ++m_Stats.culled;
            continue;
        }
        const Material& material = renderer->GetMaterial();
        const glm::vec4 color = material.FinalColor();
        // See-through objects bypass the buckets, because they must be drawn back to front
        // whatever their mesh or texture.
        if (color.a < 1.0f) {
            const glm::vec3 offset = glm::vec3(model[3]) - pass.position;
            m_Transparent.emplace_back(glm::dot(offset, offset), renderer);
            continue;
        }
        const Image* texture = material.Texture();
        const bool cast = renderer->CastShadows();
        // Neighbouring renderers usually share a bucket; try the last one first.
        auto matches = [&](const Bucket& bucket) {
            return bucket.mesh == renderer->Mesh() && bucket.texture == texture &&
                   bucket.castShadows == cast;
        };
        if (last >= m_Buckets.size() || !matches(m_Buckets[last])) {
            auto found = std::find_if(m_Buckets.begin(), m_Buckets.end(), matches);
            if (found == m_Buckets.end()) {
                m_Buckets.push_back({renderer->Mesh(), texture, cast, {}, {}});
                found = m_Buckets.end() - 1;
            }
            last = static_cast<std::size_t>(found - m_Buckets.begin());
        }
        const glm::vec3 offset = glm::vec3(model[3]) - pass.position;
        Bucket& bucket = m_Buckets[last];
        // Squared distances sort like distances and save a root. The index is read before the push
        // below, so it is that of the instance about to be added.
        bucket.order.emplace_back(glm::dot(offset, offset),
                                  static_cast<std::uint32_t>(bucket.instances.size()));
        bucket.instances.push_back(MeshInstance{model, color, material.Emission()});
    }
    // Buckets whose texture went away would otherwise be kept for ever.
    std::erase_if(m_Buckets, [](const Bucket& bucket) { return bucket.instances.empty(); });

    // Front to back, instances within a batch and batches by their nearest instance, so that
    // the depth test rejects hidden pixels before they are shaded.
    auto nearer = [](const auto& a, const auto& b) { return a.first < b.first; };
    for (Bucket& bucket : m_Buckets) {
        std::sort(bucket.order.begin(), bucket.order.end(), nearer);
    }
    // Each order list is sorted by now, so its front is the nearest instance; it exists because
    // empty buckets were erased above.
    std::sort(m_Buckets.begin(), m_Buckets.end(), [](const Bucket& a, const Bucket& b) {
        return a.order.front().first < b.order.front().first;
    });
    pass.instances.clear();
    pass.opaque.clear();
    pass.transparent.clear();
    for (const Bucket& bucket : m_Buckets) {
        // The first index is taken before the bucket's instances are added: buckets of 3 and 2
        // give (0, 3) and (3, 2).
        pass.opaque.push_back({bucket.mesh, bucket.texture, bucket.castShadows,
                               static_cast<std::uint32_t>(pass.instances.size()),
                               static_cast<std::uint32_t>(bucket.instances.size())});
        for (const auto& [distance, index] : bucket.order) {
            pass.instances.push_back(bucket.instances[index]);
        }
    }

    std::sort(m_Transparent.begin(), m_Transparent.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [distance, renderer] : m_Transparent) {
        const Material& material = renderer->GetMaterial();
        const Image* texture = material.Texture();
        // Only neighbours in the sorted list share a batch, since joining others would break the
        // order: with one texture, box, box, sphere, box makes three batches.
        if (pass.transparent.empty() || pass.transparent.back().mesh != renderer->Mesh() ||
            pass.transparent.back().texture != texture) {
            pass.transparent.push_back({renderer->Mesh(), texture, false,
                                        static_cast<std::uint32_t>(pass.instances.size()), 0});
        }
        pass.instances.push_back(
            {renderer->GetTransform().LocalToWorld(), material.FinalColor(), material.Emission()});
        ++pass.transparent.back().count;
    }
}

void Renderer::GatherParticles(Scene& scene, CameraPass& pass) {
    const Frustum frustum(pass.projection * pass.view);
    m_Particles.clear();
    pass.additiveParticles.clear();
    static const std::vector<ParticleSystem*> kNone;
    const ParticleSystems* systems = scene.GetSystem<ParticleSystems>();
    for (const ParticleSystem* system : systems != nullptr ? systems->Enabled() : kNone) {
        for (const Particle& particle : system->Particles()) {
            if (particle.color.a <= 0.0f || particle.size <= 0.0f ||
                !frustum.Sees(particle.position, particle.size * 0.5f)) {
                continue;
            }
            // Added light sums to the same result in any order, so these skip the sort.
            if (system->Additive()) {
                pass.additiveParticles.push_back(
                    ParticleInstance{particle.position, particle.size, particle.color});
                continue;
            }
            const glm::vec3 offset = particle.position - pass.position;
            m_Particles.emplace_back(
                glm::dot(offset, offset),
                ParticleInstance{particle.position, particle.size, particle.color});
        }
    }
    std::sort(m_Particles.begin(), m_Particles.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    pass.particles.clear();
    for (const auto& entry : m_Particles) {
        pass.particles.push_back(entry.second);
    }
}

// Reads the sun's direction from m_Frame, so BuildLights must have run. The reach is clamped
// between near + 0.1 and at least near + 0.2, bounds that stay in order as std::clamp requires.
glm::mat4 Renderer::ShadowMatrix(const Camera& camera, const CameraPass& pass, float aspect) const {
    // A sphere around the part of the view the shadows reach, seen from the sun along its
    // direction; its size and its position in texels are kept steady so that shadow edges do
    // not crawl while the camera moves.
    const float reach = std::clamp(m_Frame.environment.shadowDistance, camera.NearClip() + 0.1f,
                                   std::max(camera.FarClip(), camera.NearClip() + 0.2f));
    const float tanHalf =
        std::tan(glm::radians(std::clamp(camera.FieldOfView(), 1.0f, 179.0f)) * 0.5f);
    const glm::mat4 cameraToWorld = glm::inverse(pass.view);
    glm::vec3 corners[8];
    int n = 0;
    for (float depth : {camera.NearClip(), reach}) {
        for (float sx : {-1.0f, 1.0f}) {
            for (float sy : {-1.0f, 1.0f}) {
                // With a 60 degree field of view and aspect 2, a corner at depth 10 is about 5.8
                // up and 11.5 across. Depth is negated because view space looks along -z.
                glm::vec3 local(sx * tanHalf * aspect * depth, sy * tanHalf * depth, -depth);
                corners[n++] = glm::vec3(cameraToWorld * glm::vec4(local, 1.0f));
            }
        }
    }
    glm::vec3 center(0.0f);
    for (const glm::vec3& corner : corners) {
        center += corner / 8.0f;
    }
    float radius = 0.0f;
    for (const glm::vec3& corner : corners) {
        radius = std::max(radius, glm::distance(center, corner));
    }
    // Rounding up to a whole unit hides tiny differences between frames, so the texel size holds
    // still: 40.3 becomes 41.
    radius = std::ceil(radius);

    const glm::vec3 direction = m_Frame.sun.direction;
    // lookAt needs an up vector that is not parallel to the direction, so a nearly vertical sun
    // uses z.
    const glm::vec3 up =
        std::abs(direction.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::mat4 lightView = glm::lookAt(glm::vec3(0.0f), direction, up);
    glm::vec3 lightCenter = glm::vec3(lightView * glm::vec4(center, 1.0f));
    const float texel = 2.0f * radius / static_cast<float>(m_Quality.shadowMapSize);
    // Moves the area in whole texels only. With radius 32 and a 2048 map a texel is 0.03125, so
    // 10.05 becomes 10.03125.
    lightCenter.x = std::floor(lightCenter.x / texel) * texel;
    lightCenter.y = std::floor(lightCenter.y / texel) * texel;
    // Casters up to two radii towards the sun still throw their shadow into the area.
    const glm::mat4 projection =
        glm::ortho(lightCenter.x - radius, lightCenter.x + radius, lightCenter.y - radius,
                   lightCenter.y + radius, -lightCenter.z - 3.0f * radius, -lightCenter.z + radius);
    return projection * lightView;
}

void Renderer::Draw(Scene& scene) {
    const glm::ivec2 size = m_Backend->SurfaceSize();
    if (!m_Backend->TakesFrames() && !m_CaptureRequested && m_Screenshots.empty()) {
        if (SpriteLayer* layer = scene.GetSystem<SpriteLayer>()) {
            layer->SkipSprites(size);
        }
        m_Stats = RenderStats{};
        // Cleared on this path too, or text queued each frame would pile up.
        m_Sprites.Clear();
        return;
    }
    // Has to come before BuildFrame, which copies m_Sprites into the frame.
    if (SpriteLayer* layer = scene.GetSystem<SpriteLayer>()) {
        layer->DrawSprites(m_Sprites, size);
    }
    BuildFrame(scene, size);
    // Drops one frame after it has been gathered. Waiting captures and screenshots stay queued,
    // and the dropped frame does not count as the first shown.
    if (std::exchange(m_SkipDraw, false)) {
        m_Sprites.Clear();
        return;
    }
    const bool first = !std::exchange(m_Shown, true);
    if (first) {
        StartTimeline::Mark("first frame: gathered");
    }
    m_Backend->Render(m_Frame, m_Stats);
    if (first) {
        StartTimeline::Mark("first frame: drawn");
    }
    // Must stay between Render and Present, as ReadPixels returns the rendered frame before it is
    // shown.
    if (m_CaptureRequested || !m_Screenshots.empty()) {
        FinishCapture();
    }
    m_Backend->Present();
    if (first) {
        StartTimeline::Mark("first frame: shown");
    }
    m_Sprites.Clear();
}

void Renderer::FinishCapture() {
    // One read serves the capture and all queued screenshots. It is null for a backend without
    // pixels, and then m_Capture becomes null too.
    std::shared_ptr<Image> pixels = m_Backend->ReadPixels();
    if (m_CaptureRequested) {
        m_Capture = pixels;
        m_CaptureRequested = false;
    }
    for (const std::filesystem::path& file : m_Screenshots) {
        std::optional<std::string> error =
            pixels != nullptr ? pixels->WritePng(file)
                              : "cannot write the screenshot '" + file.string() + "': the " +
                                    std::string(m_Backend->Name()) + " renderer has no pixels";
        // A failure is logged and the remaining files are still tried; the list is emptied either
        // way, so nothing is retried.
        if (error) {
            Log::Error(*error);
        } else {
            Log::Info("Screenshot written to " + file.string());
        }
    }
    m_Screenshots.clear();
}

}  // namespace Engine
