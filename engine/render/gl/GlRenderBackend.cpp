/*
 * Draws a RenderFrame with OpenGL onto a window's surface. CreateGlRenderBackend runs Initialise,
 * which loads the functions, checks the version, builds shaders and creates buffers; a failure
 * there gives null and a reason. Render then handles one camera at a time: instances are uploaded,
 * drawn into the shadow map when the sun casts shadows, then into the scene, followed by
 * particles. After the last camera the picture is copied to the surface if it was drawn elsewhere,
 * and sprites go on top. The methods pass state on through OpenGL's current bindings, so their
 * order matters, and the context must stay current from Initialise through destruction.
 */
#include "engine/render/gl/GlRenderBackend.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.hpp"
#include "engine/core/StartTimeline.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/gl/GlApi.hpp"
#include "engine/render/gl/GlShaders.hpp"

namespace Engine {

namespace {

// Vertex attribute slots shared by the shaders and the vertex arrays.
constexpr GLuint kInstanceModel = 3;
// A mat4 attribute takes four consecutive slots, one a column, so the model matrix fills 3 to 6
// and the colour starts at 7.
constexpr GLuint kInstanceColor = 7;
constexpr GLuint kInstanceEmission = 8;

const void* ByteOffset(std::size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

GLsizei Count(std::size_t count) {
    return static_cast<GLsizei>(count);
}

GLsizeiptr Bytes(std::size_t bytes) {
    return static_cast<GLsizeiptr>(bytes);
}

// A linked shader program with its uniform locations looked up once.
class Program {
  public:
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() {
        // An unbuilt program makes no OpenGL call: when LoadFunctions has failed, the functions
        // may not be there to call, yet the backend's Program members are still destroyed.
        if (m_Id != 0) {
            glDeleteProgram(m_Id);
        }
    }

    // Compiles both stages behind the same preamble and links them. Meant to be called once per
    // Program, since a second call would replace m_Id without deleting the old one.
    bool Build(const std::string& preamble, std::string_view vertex, std::string_view fragment,
               const char* name, std::string& error) {
        GLuint vs = Compile(GL_VERTEX_SHADER, preamble, vertex, name, error);
        GLuint fs = vs != 0 ? Compile(GL_FRAGMENT_SHADER, preamble, fragment, name, error) : 0;
        if (vs == 0 || fs == 0) {
            // Reached with a live vertex shader when only the fragment stage failed; after a
            // vertex failure it is 0, which OpenGL ignores.
            glDeleteShader(vs);
            return false;
        }
        m_Id = glCreateProgram();
        glAttachShader(m_Id, vs);
        glAttachShader(m_Id, fs);
        glLinkProgram(m_Id);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = GL_FALSE;
        glGetProgramiv(m_Id, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            error = std::string("the ") + name + " shader does not link: " + InfoLog(m_Id, true);
            return false;
        }
        return true;
    }

    void Use() const { glUseProgram(m_Id); }
    // Asks OpenGL for a location once and keeps the answer, including the -1 given for a uniform
    // the linked program does not use. Setting a uniform at -1 does nothing, so a name that a
    // shader variant lacks needs no special case.
    GLint Location(const char* name) {
        auto found = m_Locations.find(name);
        if (found == m_Locations.end()) {
            found = m_Locations.emplace(name, glGetUniformLocation(m_Id, name)).first;
        }
        return found->second;
    }
    // Like the other Set overloads, this writes to the program in use, which need not be this one,
    // so Use must come first.
    void Set(const char* name, const glm::mat4& value) {
        glUniformMatrix4fv(Location(name), 1, GL_FALSE, glm::value_ptr(value));
    }
    void Set(const char* name, const glm::vec3& value) {
        glUniform3fv(Location(name), 1, glm::value_ptr(value));
    }
    void Set(const char* name, const glm::vec2& value) {
        glUniform2fv(Location(name), 1, glm::value_ptr(value));
    }
    void Set(const char* name, int value) { glUniform1i(Location(name), value); }
    // Fills a vec4 array uniform. The list must not be empty, as its first element is taken by
    // address; MeshPass calls this only with at least one light.
    void Set(const char* name, const std::vector<glm::vec4>& values) {
        glUniform4fv(Location(name), Count(values.size()), glm::value_ptr(values[0]));
    }

  private:
    static std::string InfoLog(GLuint object, bool program) {
        GLint length = 0;
        program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
                : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
        // The reported length counts the terminating null, so the buffer holds the whole text. At
        // least one byte is kept in case the length is 0, and returning through c_str() cuts the
        // string at the null.
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        program ? glGetProgramInfoLog(object, length, nullptr, log.data())
                : glGetShaderInfoLog(object, length, nullptr, log.data());
        return log.c_str();
    }
    static GLuint Compile(GLenum stage, const std::string& preamble, std::string_view body,
                          const char* name, std::string& error) {
        // Joining into a std::string also supplies the terminating null that glShaderSource relies
        // on when given no lengths, which a string_view does not promise.
        const std::string source = preamble + std::string(body);
        const char* text = source.c_str();
        GLuint shader = glCreateShader(stage);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE) {
            error = std::string("the ") + name +
                    (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                    " shader does not compile: " + InfoLog(shader, false);
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    }

    GLuint m_Id = 0;
    // By the address of the name: callers pass string literals, and a frame then looks its
    // uniforms up without building strings.
    std::unordered_map<const char*, GLint> m_Locations;
};

// One shape at one level of detail; its vertex array remembers the attribute layout and the index
// buffer.
struct GpuMesh {
    GLuint vertexArray = 0;
    GLuint vertices = 0;
    GLuint indices = 0;
    GLsizei indexCount = 0;
};

// Owns the OpenGL objects it creates and borrows the surface, which must outlive it. Initialise
// must succeed before Render; ReadPixels, if wanted, comes between Render and Present, because
// swapping leaves the back buffer's contents undefined.
class GlRenderBackend final : public RenderBackend {
  public:
    explicit GlRenderBackend(RenderSurface& surface) : m_Surface(surface) {}
    ~GlRenderBackend() override;

    bool Initialise(const GlRenderOptions& options, std::string& error);

    std::string_view Name() const override { return "gl"; }
    glm::ivec2 SurfaceSize() const override { return m_Surface.DrawableSize(); }
    void Render(const RenderFrame& frame, RenderStats& stats) override;
    std::shared_ptr<Image> ReadPixels() override;
    void Present() override { m_Surface.SwapBuffers(); }
    void Finish() override { glFinish(); }
    bool SoftwareRasteriser() const override { return m_Software; }

  private:
    // Null when it does not build (`error` says why; logged when no error text is wanted).
    Program* MeshProgram(ShadowQuality shadows, bool localLights, bool perVertexLighting,
                         std::string* error = nullptr);
    void CreateMeshes();
    void CreateShadowMap();
    void PrepareShadowMap(const RenderQuality& quality);
    void PrepareSceneTarget(const RenderQuality& quality);
    void ShowSceneTarget();
    void CreateParticleAndSpriteBuffers();
    GLuint TextureOf(const Image* image);
    void UploadInstances(const CameraPass& pass);
    // Bind a mesh batch's texture (none: the colour alone) for the mesh shader.
    void BindMeshTexture(const Image* image);
    void DrawBatch(const MeshBatch& batch, MeshDetail detail, RenderStats& stats);
    void ShadowPass(const CameraPass& pass, MeshDetail detail, RenderStats& stats);
    void MeshPass(const RenderFrame& frame, const CameraPass& pass, RenderStats& stats);
    void ParticlePass(const RenderFrame& frame, const CameraPass& pass, RenderStats& stats);
    void SpritePass(const RenderFrame& frame, RenderStats& stats);

    RenderSurface& m_Surface;
    // Whether the GL functions were loaded (nothing to release otherwise).
    bool m_Loaded = false;
    // The surface size in pixels, taken at the start of Render; the scene target's size, the final
    // copy and the sprite projection all derive from this one value during a frame.
    glm::ivec2 m_Size{0};
    // The mesh shader for each shadow quality, without and with local lights, lit per pixel
    // or per vertex; built when first used.
    std::array<std::unique_ptr<Program>, 12> m_MeshPrograms;
    // The current one.
    Program* m_Mesh = nullptr;
    std::string m_Preamble;
    Program m_Depth;
    Program m_Particle;
    Program m_Sprite;
    // By detail, then by shape.
    std::array<std::array<GpuMesh, kPrimitiveMeshCount>, kMeshDetailCount> m_Meshes{};
    GLuint m_Instances = 0;
    GLuint m_ShadowTexture = 0;
    GLuint m_ShadowFramebuffer = 0;
    int m_ShadowSize = 0;
    ShadowQuality m_ShadowFilter = ShadowQuality::Off;
    bool m_Software = false;
    // Where the scene is drawn when it is multisampled or drawn smaller than the surface; a
    // multisampled picture drawn smaller is resolved into the second before it is scaled up.
    struct Target {
        // A framebuffer of 0 means there is no such target. As 0 is also OpenGL's name for the
        // surface itself, Render can bind m_Scene.framebuffer either way.
        GLuint framebuffer = 0;
        GLuint color = 0;
        GLuint depth = 0;
        glm::ivec2 size{0};
        int samples = 0;
    };
    Target m_Scene;
    Target m_Resolve;
    static void Release(Target& target);
    static bool Create(Target& target, glm::ivec2 size, int samples, bool depth);
    GLuint m_White = 0;
    GLuint m_ParticleArray = 0;
    GLuint m_ParticleCorners = 0;
    GLuint m_ParticleInstances = 0;
    GLuint m_SpriteArray = 0;
    GLuint m_SpriteVertices = 0;
    struct Texture {
        GLuint id = 0;
        std::uint64_t revision = 0;
        glm::ivec2 size{0};
    };
    std::unordered_map<std::uint64_t, Texture> m_Textures;
    // Position with range, direction with outer cosine, colour with inner cosine; MeshPass refills
    // them for each camera, keeping their capacity.
    std::vector<glm::vec4> m_LightUniforms[3];
};

std::string GlString(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "unknown";
}

// Sets things up in order of dependence: functions before any other call, version before shaders,
// m_Preamble before MeshProgram, which reads it. On false, `error` holds the reason and the
// destructor releases whatever had been made.
bool GlRenderBackend::Initialise(const GlRenderOptions& options, std::string& error) {
    if (!GlApi::LoadFunctions(error)) {
        return false;
    }
    m_Loaded = true;
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    const GlContextVersion needed = kGlContextVersion;
    // With 3.3 needed, 3.2 fails on the minor number, while 4.0 passes although its minor number
    // is lower, because the minor counts only when the majors are equal.
    if (major < needed.major || (major == needed.major && minor < needed.minor)) {
        error = std::string(needed.es ? "OpenGL ES " : "OpenGL ") + std::to_string(needed.major) +
                "." + std::to_string(needed.minor) + " is needed, but the driver offers " +
                GlString(GL_VERSION) + " (" + GlString(GL_RENDERER) + ")";
        return false;
    }
    const std::string preamble = GlShaders::Preamble(options.dialect);
    m_Preamble = preamble;
    // This plainest variant has to exist: MeshPass falls back on it without a null check when
    // another fails to build.
    if (MeshProgram(ShadowQuality::Off, false, false, &error) == nullptr ||
        !m_Depth.Build(preamble, GlShaders::kDepthVertex, GlShaders::kDepthFragment, "shadow",
                       error) ||
        !m_Particle.Build(preamble, GlShaders::kParticleVertex, GlShaders::kParticleFragment,
                          "particle", error) ||
        !m_Sprite.Build(preamble, GlShaders::kSpriteVertex, GlShaders::kSpriteFragment, "sprite",
                        error)) {
        return false;
    }
    CreateMeshes();
    CreateShadowMap();
    CreateParticleAndSpriteBuffers();
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &m_White);
    glBindTexture(GL_TEXTURE_2D, m_White);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps; without them the texture would be incomplete
    // and would not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // OpenGL holds an error until it is read, so one query here covers the object creation above.
    if (GLenum failure = glGetError(); failure != GL_NO_ERROR) {
        error = "OpenGL reported error " + std::to_string(failure) + " while setting up";
        return false;
    }
    const std::string renderer = GlString(GL_RENDERER);
    m_Software = renderer.find("llvmpipe") != std::string::npos ||
                 renderer.find("softpipe") != std::string::npos ||
                 renderer.find("Software") != std::string::npos ||
                 renderer.find("SWR") != std::string::npos;
    StartTimeline::Mark("renderer ready");
    Log::Info("OpenGL " + GlString(GL_VERSION) + " on " + renderer +
              (m_Software ? " (a software rasteriser)" : ""));
    return true;
}

// Needs the context current, also for the Program members, which delete themselves after this
// body. OpenGL ignores the deletion of name 0, so a backend whose Initialise stopped halfway is
// released the same way as a complete one.
GlRenderBackend::~GlRenderBackend() {
    if (!m_Loaded) {
        return;
    }
    for (auto& meshes : m_Meshes) {
        for (GpuMesh& mesh : meshes) {
            glDeleteVertexArrays(1, &mesh.vertexArray);
            glDeleteBuffers(1, &mesh.vertices);
            glDeleteBuffers(1, &mesh.indices);
        }
    }
    for (auto& [id, texture] : m_Textures) {
        glDeleteTextures(1, &texture.id);
    }
    const GLuint buffers[] = {m_Instances, m_ParticleCorners, m_ParticleInstances,
                              m_SpriteVertices};
    glDeleteBuffers(4, buffers);
    const GLuint arrays[] = {m_ParticleArray, m_SpriteArray};
    glDeleteVertexArrays(2, arrays);
    const GLuint textures[] = {m_ShadowTexture, m_White};
    glDeleteTextures(2, textures);
    glDeleteFramebuffers(1, &m_ShadowFramebuffer);
    Release(m_Scene);
    Release(m_Resolve);
}

// Returns the shader variant for the three choices, building it on first use; m_MeshPrograms keeps
// ownership. The index packs the choices together: a shadow value of 2 with local lights and
// per-pixel lighting gives (2 * 2 + 1) * 2 + 0 = 10, and adding per-vertex lighting gives 11, the
// last of the 12 slots.
Program* GlRenderBackend::MeshProgram(ShadowQuality shadows, bool localLights,
                                      bool perVertexLighting, std::string* error) {
    const std::size_t index = (static_cast<std::size_t>(shadows) * 2 + (localLights ? 1 : 0)) * 2 +
                              (perVertexLighting ? 1 : 0);
    std::unique_ptr<Program>& program = m_MeshPrograms[index];
    if (program == nullptr) {
        auto built = std::make_unique<Program>();
        std::string why;
        if (!built->Build(
                m_Preamble + GlShaders::MeshDefines(shadows, localLights, perVertexLighting),
                GlShaders::kMeshVertex, GlShaders::kMeshFragment, "mesh", why)) {
            if (error != nullptr) {
                *error = why;
            } else {
                Log::Error(why);
            }
            return nullptr;
        }
        program = std::move(built);
    }
    return program.get();
}

// Gives each shape at each detail level its own vertex array, with slots 0 to 2 fed per vertex
// from static buffers. The instance slots are switched on here but get their pointers in
// DrawBatch, so a mesh cannot be drawn without going through it.
void GlRenderBackend::CreateMeshes() {
    glGenBuffers(1, &m_Instances);
    for (std::size_t n = 0; n < kPrimitiveMeshCount * kMeshDetailCount; ++n) {
        // One counter walks both dimensions: were there 5 shapes, n = 7 would mean detail 1 (7 /
        // 5) and shape 2 (7 % 5).
        const std::size_t detail = n / kPrimitiveMeshCount;
        const std::size_t i = n % kPrimitiveMeshCount;
        const MeshData& data =
            PrimitiveMeshData(static_cast<PrimitiveMesh>(i), static_cast<MeshDetail>(detail));
        GpuMesh& mesh = m_Meshes[detail][i];
        glGenVertexArrays(1, &mesh.vertexArray);
        glBindVertexArray(mesh.vertexArray);
        glGenBuffers(1, &mesh.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
        glBufferData(GL_ARRAY_BUFFER, Bytes(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              ByteOffset(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              ByteOffset(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                              ByteOffset(offsetof(MeshVertex, uv)));
        glGenBuffers(1, &mesh.indices);
        // The index buffer binding is stored in the bound vertex array, so it has to happen while
        // that one is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, Bytes(data.indices.size() * sizeof(std::uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        mesh.indexCount = Count(data.indices.size());
        for (GLuint slot = kInstanceModel; slot <= kInstanceEmission; ++slot) {
            glEnableVertexAttribArray(slot);
            glVertexAttribDivisor(slot, 1);
        }
    }
    glBindVertexArray(0);
}

// Makes the names and the fixed settings only; storage waits for PrepareShadowMap, so none is
// spent until a frame has sun shadows.
void GlRenderBackend::CreateShadowMap() {
    glGenTextures(1, &m_ShadowTexture);
    glBindTexture(GL_TEXTURE_2D, m_ShadowTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling returns the result of a comparison instead of a depth: 1 where the reference is
    // less than or equal to the stored depth, that is, where nothing nearer to the light was
    // drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &m_ShadowFramebuffer);
}

// Brings the map's storage and filtering in line with the quality, doing nothing when both already
// match. It leaves framebuffer 0 bound after a resize, so Render binds its target afterwards.
void GlRenderBackend::PrepareShadowMap(const RenderQuality& quality) {
    if (m_ShadowSize != quality.shadowMapSize) {
        m_ShadowSize = quality.shadowMapSize;
        glBindTexture(GL_TEXTURE_2D, m_ShadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, m_ShadowSize, m_ShadowSize, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, m_ShadowFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_ShadowTexture,
                               0);
        const GLenum none = GL_NONE;
        // The framebuffer has depth alone; with no colour to draw or read, desktop OpenGL 3.3
        // counts it complete only when both are set to none.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (m_ShadowFilter != quality.shadows) {
        m_ShadowFilter = quality.shadows;
        // Hard shadows compare one texel; soft ones let the hardware blend four comparisons.
        const GLint filter = quality.shadows == ShadowQuality::Soft ? GL_LINEAR : GL_NEAREST;
        glBindTexture(GL_TEXTURE_2D, m_ShadowTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
}

// May be given an empty target, as OpenGL ignores name 0; the reset to Target{} afterwards is what
// marks it as absent.
void GlRenderBackend::Release(Target& target) {
    glDeleteFramebuffers(1, &target.framebuffer);
    const GLuint buffers[] = {target.color, target.depth};
    glDeleteRenderbuffers(2, buffers);
    target = Target{};
}

// Replaces the target with a new one of the given size, leaving framebuffer 0 bound. When the
// driver finds it incomplete, everything is released again, so callers can tell from framebuffer
// == 0 as well as from the result.
bool GlRenderBackend::Create(Target& target, glm::ivec2 size, int samples, bool depth) {
    Release(target);
    target.size = size;
    target.samples = samples;
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glGenRenderbuffers(1, &target.color);
    glBindRenderbuffer(GL_RENDERBUFFER, target.color);
    // With 0 samples this allocates ordinary single-sample storage, which lets one path serve both
    // targets.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.color);
    if (depth) {
        glGenRenderbuffers(1, &target.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x,
                                         size.y);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  target.depth);
    }
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Release(target);
    }
    return complete;
}

// Decides whether the scene needs a target of its own. A 1920x1080 surface at scale 0.5 without
// anti-aliasing gives 960x540, which differs from the surface and goes off screen with no resolve
// step; at scale 1 without samples both targets are released and Render draws straight to the
// surface.
void GlRenderBackend::PrepareSceneTarget(const RenderQuality& quality) {
    const glm::ivec2 size =
        glm::max(glm::ivec2(glm::round(glm::vec2(m_Size) * quality.renderScale)), glm::ivec2(1));
    int samples = quality.antiAliasing;
    if (samples > 0) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        samples = std::min(samples, static_cast<int>(most));
    }
    const bool offscreen = samples > 0 || size != m_Size;
    if (!offscreen) {
        Release(m_Scene);
        Release(m_Resolve);
        return;
    }
    // Recreated only when something differs, so a steady window size costs no allocation.
    if (m_Scene.framebuffer == 0 || m_Scene.size != size || m_Scene.samples != samples) {
        if (!Create(m_Scene, size, samples, true)) {
            // The driver has no such buffers: draw straight to the surface instead.
            Log::Warning("cannot draw the scene off screen (" + std::to_string(size.x) + "x" +
                         std::to_string(size.y) + ", " + std::to_string(samples) +
                         " samples); drawing it directly");
        }
    }
    // OpenGL ES resolves samples only into a buffer of the same format, which the window's
    // own need not have: there, always resolve first.
    const bool resolve =
        m_Scene.framebuffer != 0 && samples > 0 && (size != m_Size || kGlContextVersion.es);
    if (!resolve) {
        Release(m_Resolve);
    } else if (m_Resolve.framebuffer == 0 || m_Resolve.size != size) {
        Create(m_Resolve, size, 0, false);
    }
}

// Copies the finished scene to the surface and leaves framebuffer 0 bound for SpritePass. Without
// a target the cameras drew to framebuffer 0, which is still bound.
void GlRenderBackend::ShowSceneTarget() {
    if (m_Scene.framebuffer == 0) {
        return;
    }
    GLuint source = m_Scene.framebuffer;
    // A multisampled picture is resolved at its own size before it is scaled.
    if (m_Resolve.framebuffer != 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Scene.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_Resolve.framebuffer);
        glBlitFramebuffer(0, 0, m_Scene.size.x, m_Scene.size.y, 0, 0, m_Scene.size.x,
                          m_Scene.size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = m_Resolve.framebuffer;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Linear filtering smooths the stretch; at equal sizes each pixel maps onto one, and nearest
    // copies it exactly.
    glBlitFramebuffer(0, 0, m_Scene.size.x, m_Scene.size.y, 0, 0, m_Size.x, m_Size.y,
                      GL_COLOR_BUFFER_BIT, m_Scene.size == m_Size ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderBackend::CreateParticleAndSpriteBuffers() {
    const glm::vec2 corners[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    glGenVertexArrays(1, &m_ParticleArray);
    glBindVertexArray(m_ParticleArray);
    glGenBuffers(1, &m_ParticleCorners);
    glBindBuffer(GL_ARRAY_BUFFER, m_ParticleCorners);
    glBufferData(GL_ARRAY_BUFFER, Bytes(sizeof(corners)), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &m_ParticleInstances);
    // From here attribute pointers refer to the instance buffer; slot 0 keeps the corners, because
    // each pointer remembers the buffer bound when it was set.
    glBindBuffer(GL_ARRAY_BUFFER, m_ParticleInstances);
    const auto stride = static_cast<GLsizei>(sizeof(ParticleInstance));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                          ByteOffset(offsetof(ParticleInstance, position)));
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          ByteOffset(offsetof(ParticleInstance, color)));
    glVertexAttribDivisor(2, 1);

    glGenVertexArrays(1, &m_SpriteArray);
    glBindVertexArray(m_SpriteArray);
    glGenBuffers(1, &m_SpriteVertices);
    glBindBuffer(GL_ARRAY_BUFFER, m_SpriteVertices);
    const auto spriteStride = static_cast<GLsizei>(sizeof(SpriteVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, spriteStride,
                          ByteOffset(offsetof(SpriteVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, spriteStride,
                          ByteOffset(offsetof(SpriteVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, spriteStride,
                          ByteOffset(offsetof(SpriteVertex, color)));
    glBindVertexArray(0);
}

// Returns the texture for an image, uploading only when the image is new or its revision has
// changed. An upload binds to the active unit but a cached hit binds nothing, so callers bind the
// result themselves.
GLuint GlRenderBackend::TextureOf(const Image* image) {
    if (image == nullptr || image->Empty()) {
        return m_White;
    }
    Texture& texture = m_Textures[image->Id()];
    if (texture.id != 0 && texture.revision == image->Revision()) {
        return texture.id;
    }
    const glm::ivec2 size(image->Width(), image->Height());
    if (texture.id == 0) {
        glGenTextures(1, &texture.id);
    }
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Pixels of the same size go into the existing storage and keep its filters. A new entry has
    // size 0x0, so its first upload takes the branch that sets them.
    if (texture.size == size) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE,
                        image->Pixels().data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image->Pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    texture.size = size;
    texture.revision = image->Revision();
    return texture.id;
}

// Works on m_Mesh, which must be chosen and in use, with texture unit 0 active, as MeshPass
// arranges.
void GlRenderBackend::BindMeshTexture(const Image* image) {
    const GLuint texture = TextureOf(image);
    m_Mesh->Set("u_Textured", texture != m_White ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// One upload serves both the shadow and the mesh pass of a camera; batches refer to slices of it
// by first and count.
void GlRenderBackend::UploadInstances(const CameraPass& pass) {
    glBindBuffer(GL_ARRAY_BUFFER, m_Instances);
    // A fresh store each time lets the driver keep drawing from the old one meanwhile.
    glBufferData(GL_ARRAY_BUFFER, Bytes(pass.instances.size() * sizeof(MeshInstance)),
                 pass.instances.data(), GL_STREAM_DRAW);
}

void GlRenderBackend::DrawBatch(const MeshBatch& batch, MeshDetail detail, RenderStats& stats) {
    const GpuMesh& mesh =
        m_Meshes[static_cast<std::size_t>(detail)][static_cast<std::size_t>(batch.mesh)];
    glBindVertexArray(mesh.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_Instances);
    // Instanced draws with a first instance are not in OpenGL ES 3.0, so the instance
    // attributes point at the batch's slice instead.
    const auto stride = static_cast<GLsizei>(sizeof(MeshInstance));
    // Byte offset of the slice: a batch whose first is 10 starts ten MeshInstances in, and column
    // 2 of its matrix lies another 32 bytes after the start of model.
    const std::size_t base = batch.first * sizeof(MeshInstance);
    for (GLuint column = 0; column < 4; ++column) {
        glVertexAttribPointer(
            kInstanceModel + column, 4, GL_FLOAT, GL_FALSE, stride,
            ByteOffset(base + offsetof(MeshInstance, model) + column * sizeof(glm::vec4)));
    }
    glVertexAttribPointer(kInstanceColor, 4, GL_FLOAT, GL_FALSE, stride,
                          ByteOffset(base + offsetof(MeshInstance, color)));
    glVertexAttribPointer(kInstanceEmission, 4, GL_FLOAT, GL_FALSE, stride,
                          ByteOffset(base + offsetof(MeshInstance, emission)));
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                            Count(batch.count));
    ++stats.drawCalls;
}

// Fills the shadow map with the opaque batches that cast shadows, seen through the pass's shadow
// matrix. It changes the framebuffer and the viewport, which Render sets back before drawing the
// scene.
void GlRenderBackend::ShadowPass(const CameraPass& pass, MeshDetail detail, RenderStats& stats) {
    glBindFramebuffer(GL_FRAMEBUFFER, m_ShadowFramebuffer);
    glViewport(0, 0, m_ShadowSize, m_ShadowSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Depth is written only while the test is on; the sprites of the last frame turned it off.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths slightly away, more on steep slopes, so that a surface does not shade
    // itself through rounding; too much would detach shadows from their casters.
    glPolygonOffset(2.0f, 4.0f);
    m_Depth.Use();
    m_Depth.Set("u_ViewProjection", pass.shadowMatrix);
    for (const MeshBatch& batch : pass.opaque) {
        if (batch.castShadows) {
            DrawBatch(batch, detail, stats);
        }
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Draws the opaque batches, then the transparent ones, with the shader variant the frame calls
// for. It relies on UploadInstances having run for this same pass.
void GlRenderBackend::MeshPass(const RenderFrame& frame, const CameraPass& pass,
                               RenderStats& stats) {
    const ShadowQuality shadows = frame.SunShadows() ? frame.quality.shadows : ShadowQuality::Off;
    // Lights beyond the limit are dropped from the end, so the first ones in the frame win.
    const std::size_t lights = std::min<std::size_t>(frame.lights.size(), Light::kMaxLocalLights);
    m_Mesh = MeshProgram(shadows, lights > 0, frame.quality.perVertexLighting);
    if (m_Mesh == nullptr) {
        // The simplest form built when the backend started.
        m_Mesh = MeshProgram(ShadowQuality::Off, false, false);
    }
    m_Mesh->Use();
    m_Mesh->Set("u_ViewProjection", pass.projection * pass.view);
    m_Mesh->Set("u_Texture", 0);
    m_Mesh->Set("u_Ambient", glm::vec3(frame.environment.ambient));
    m_Mesh->Set("u_SunDirection", frame.sun.direction);
    m_Mesh->Set("u_SunColor", frame.sun.enabled ? frame.sun.color : glm::vec3(0.0f));
    m_Mesh->Set("u_Fog", frame.environment.fog ? 1 : 0);
    m_Mesh->Set("u_FogColor", glm::vec3(frame.environment.fogColor));
    m_Mesh->Set("u_FogRange", glm::vec2(frame.environment.fogStart, frame.environment.fogEnd));
    if (shadows != ShadowQuality::Off) {
        m_Mesh->Set("u_ShadowMatrix", pass.shadowMatrix);
        m_Mesh->Set("u_ShadowMap", 1);
    }
    if (lights > 0) {
        m_Mesh->Set("u_LightCount", static_cast<int>(lights));
        for (auto& uniform : m_LightUniforms) {
            uniform.clear();
        }
        for (std::size_t i = 0; i < lights; ++i) {
            const LocalLight& light = frame.lights[i];
            m_LightUniforms[0].emplace_back(light.position, light.range);
            m_LightUniforms[1].emplace_back(light.direction, light.cosOuter);
            m_LightUniforms[2].emplace_back(light.color, light.cosInner);
        }
        m_Mesh->Set("u_LightPositionRange", m_LightUniforms[0]);
        m_Mesh->Set("u_LightDirectionOuter", m_LightUniforms[1]);
        m_Mesh->Set("u_LightColorInner", m_LightUniforms[2]);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_ShadowTexture);
    // Back to unit 0, because TextureOf and BindMeshTexture bind to the active unit and would
    // otherwise replace the shadow map.
    glActiveTexture(GL_TEXTURE0);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Triangles wind clockwise seen from outside in the left-handed world.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (const MeshBatch& batch : pass.opaque) {
        BindMeshTexture(batch.texture);
        DrawBatch(batch, frame.quality.meshDetail, stats);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent surfaces are tested against depth but do not write it, so they cannot hide what
    // is drawn behind them later, such as particles.
    glDepthMask(GL_FALSE);
    for (const MeshBatch& batch : pass.transparent) {
        BindMeshTexture(batch.texture);
        DrawBatch(batch, frame.quality.meshDetail, stats);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Draws each particle as one instance of a quad, after the meshes so that solid things can hide
// it. Only the depth test is switched on here; its comparison is the one MeshPass set.
void GlRenderBackend::ParticlePass(const RenderFrame& frame, const CameraPass& pass,
                                   RenderStats& stats) {
    if (pass.particles.empty() && pass.additiveParticles.empty()) {
        return;
    }
    m_Particle.Use();
    m_Particle.Set("u_ViewProjection", pass.projection * pass.view);
    m_Particle.Set("u_Right", pass.right);
    m_Particle.Set("u_Up", pass.up);
    m_Particle.Set("u_CameraPosition", pass.position);
    m_Particle.Set("u_Fog", frame.environment.fog ? 1 : 0);
    m_Particle.Set("u_FogColor", glm::vec3(frame.environment.fogColor));
    m_Particle.Set("u_FogRange", glm::vec2(frame.environment.fogStart, frame.environment.fogEnd));
    glBindVertexArray(m_ParticleArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_ParticleInstances);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    // Blended ones back to front, then the ones that add light, whose order does not matter.
    auto draw = [&stats](const std::vector<ParticleInstance>& particles) {
        if (particles.empty()) {
            return;
        }
        // Both lists share one buffer, and refilling it gives a fresh store, so the first draw
        // keeps its data.
        glBufferData(GL_ARRAY_BUFFER, Bytes(particles.size() * sizeof(ParticleInstance)),
                     particles.data(), GL_STREAM_DRAW);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, Count(particles.size()));
        ++stats.drawCalls;
    };
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    draw(pass.particles);
    // Adds to the picture without dimming it: a value of 0.5 at alpha 0.5 over 0.25 gives 0.25 +
    // 0.25 = 0.5, where the blending above gives 0.25 + 0.125 = 0.375.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    draw(pass.additiveParticles);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Draws the sprites on the surface itself, after the scene has been scaled, so text stays at full
// resolution whatever the render scale.
void GlRenderBackend::SpritePass(const RenderFrame& frame, RenderStats& stats) {
    if (frame.spriteRuns.empty()) {
        return;
    }
    m_Sprite.Use();
    // Bottom and top are swapped to match sprite coordinates: y = 0 lands on the upper edge and y
    // = m_Size.y on the lower.
    m_Sprite.Set("u_Projection", glm::ortho(0.0f, static_cast<float>(m_Size.x),
                                            static_cast<float>(m_Size.y), 0.0f, -1.0f, 1.0f));
    m_Sprite.Set("u_Texture", 0);
    glBindVertexArray(m_SpriteArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_SpriteVertices);
    glBufferData(GL_ARRAY_BUFFER, Bytes(frame.spriteVertices.size() * sizeof(SpriteVertex)),
                 frame.spriteVertices.data(), GL_STREAM_DRAW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    for (const SpriteRun& run : frame.spriteRuns) {
        glBindTexture(GL_TEXTURE_2D, TextureOf(run.texture));
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), Count(run.count));
        ++stats.drawCalls;
    }
    glDisable(GL_BLEND);
}

// Draws one frame into the surface's back buffer, which Present then shows. It adds to `stats`
// without resetting them.
void GlRenderBackend::Render(const RenderFrame& frame, RenderStats& stats) {
    m_Size = m_Surface.DrawableSize();
    PrepareSceneTarget(frame.quality);
    const bool shadows = frame.SunShadows();
    if (shadows) {
        PrepareShadowMap(frame.quality);
    }
    // Taken after both Prepare steps, which may recreate the target and leave framebuffer 0 bound.
    const GLuint target = m_Scene.framebuffer;
    const glm::ivec2 size = target != 0 ? m_Scene.size : m_Size;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, size.x, size.y);
    glDepthMask(GL_TRUE);
    // Without a camera nothing else would clear the surface, and sprites would land on leftovers
    // of an earlier frame.
    if (frame.passes.empty()) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const CameraPass& pass : frame.passes) {
        UploadInstances(pass);
        // All cameras share one shadow map, refilled for each because every pass has its own
        // shadow matrix; it has to be ready before MeshPass samples it.
        if (shadows) {
            ShadowPass(pass, frame.quality.meshDetail, stats);
            glBindFramebuffer(GL_FRAMEBUFFER, target);
            glViewport(0, 0, size.x, size.y);
        }
        const glm::vec4& clear = pass.clearColorValue;
        glClearColor(clear.r, clear.g, clear.b, 1.0f);
        // Depth is cleared for each camera, so a later one draws over earlier pictures; without
        // clearColor their colours stay visible where it draws nothing.
        glClear(pass.clearColor ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);
        MeshPass(frame, pass, stats);
        ParticlePass(frame, pass, stats);
        stats.instances += pass.instances.size();
        stats.particles += pass.particles.size() + pass.additiveParticles.size();
    }
    ShowSceneTarget();
    glViewport(0, 0, m_Size.x, m_Size.y);
    SpritePass(frame, stats);
    glBindVertexArray(0);
}

// Returns the back buffer as an RGBA image, or null when the surface has no area.
std::shared_ptr<Image> GlRenderBackend::ReadPixels() {
    const glm::ivec2 size = m_Surface.DrawableSize();
    if (size.x <= 0 || size.y <= 0) {
        return nullptr;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size.x) *
                                     static_cast<std::size_t>(size.y) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The frame is opaque whatever alpha the blending left behind.
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        pixels[i] = 255;
    }
    auto image = std::make_shared<Image>(size.x, size.y, std::move(pixels));
    // OpenGL delivers the bottom row first; flipping puts the top row first.
    image->FlipVertically();
    return image;
}

}  // namespace

// The context must already be current. On failure the half-built backend is destroyed here, which
// releases its objects, and the caller gets null with the reason in `error`.
std::unique_ptr<RenderBackend> CreateGlRenderBackend(RenderSurface& surface, std::string& error,
                                                     const GlRenderOptions& options) {
    auto backend = std::make_unique<GlRenderBackend>(surface);
    if (!backend->Initialise(options, error)) {
        return nullptr;
    }
    return backend;
}

}  // namespace Engine
