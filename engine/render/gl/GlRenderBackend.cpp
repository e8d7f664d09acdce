#include "engine/render/gl/GlRenderBackend.hpp"

#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/gl/GlShaders.hpp"

namespace Engine {

namespace {

// Vertex attribute slots shared by the shaders and the vertex arrays.
constexpr GLuint kInstanceModel = 3;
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
        if (m_Id != 0) {
            glDeleteProgram(m_Id);
        }
    }

    bool Build(const std::string& preamble, std::string_view vertex, std::string_view fragment,
               const char* name, std::string& error) {
        GLuint vs = Compile(GL_VERTEX_SHADER, preamble, vertex, name, error);
        GLuint fs = vs != 0 ? Compile(GL_FRAGMENT_SHADER, preamble, fragment, name, error) : 0;
        if (vs == 0 || fs == 0) {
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
    GLint Location(const char* name) {
        auto found = m_Locations.find(name);
        if (found == m_Locations.end()) {
            found = m_Locations.emplace(name, glGetUniformLocation(m_Id, name)).first;
        }
        return found->second;
    }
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
    void Set(const char* name, const std::vector<glm::vec4>& values) {
        glUniform4fv(Location(name), Count(values.size()), glm::value_ptr(values[0]));
    }

  private:
    static std::string InfoLog(GLuint object, bool program) {
        GLint length = 0;
        program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
                : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        program ? glGetProgramInfoLog(object, length, nullptr, log.data())
                : glGetShaderInfoLog(object, length, nullptr, log.data());
        return log.c_str();
    }
    static GLuint Compile(GLenum stage, const std::string& preamble, std::string_view body,
                          const char* name, std::string& error) {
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
    std::unordered_map<std::string, GLint> m_Locations;
};

struct GpuMesh {
    GLuint vertexArray = 0;
    GLuint vertices = 0;
    GLuint indices = 0;
    GLsizei indexCount = 0;
};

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

  private:
    void CreateMeshes();
    void CreateShadowMap();
    void CreateParticleAndSpriteBuffers();
    GLuint TextureOf(const Image* image);
    void UploadInstances(const CameraPass& pass);
    void DrawBatch(const MeshBatch& batch, RenderStats& stats);
    void ShadowPass(const CameraPass& pass, RenderStats& stats);
    void MeshPass(const RenderFrame& frame, const CameraPass& pass, RenderStats& stats);
    void ParticlePass(const RenderFrame& frame, const CameraPass& pass, RenderStats& stats);
    void SpritePass(const RenderFrame& frame, RenderStats& stats);

    RenderSurface& m_Surface;
    // Whether the GL functions were loaded (nothing to release otherwise).
    bool m_Loaded = false;
    glm::ivec2 m_Size{0};
    Program m_Mesh;
    Program m_Depth;
    Program m_Particle;
    Program m_Sprite;
    std::array<GpuMesh, kPrimitiveMeshCount> m_Meshes{};
    GLuint m_Instances = 0;
    GLuint m_ShadowTexture = 0;
    GLuint m_ShadowFramebuffer = 0;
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
    std::vector<glm::vec4> m_LightUniforms[3];
};

std::string GlString(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "unknown";
}

bool GlRenderBackend::Initialise(const GlRenderOptions& options, std::string& error) {
    glewExperimental = GL_TRUE;
    GLenum status = glewInit();
    // Without a GLX display (an EGL or offscreen context) GLEW reports an error although the
    // functions it loaded work; the version check below is what decides.
    if (status != GLEW_OK && status != GLEW_ERROR_NO_GLX_DISPLAY) {
        error = std::string("cannot load the OpenGL functions: ") +
                reinterpret_cast<const char*>(glewGetErrorString(status));
        return false;
    }
    if (glCreateShader == nullptr || glDrawElementsInstanced == nullptr) {
        error = "cannot load the OpenGL functions: no OpenGL context is current";
        return false;
    }
    m_Loaded = true;
    // GLEW's probing in a core context leaves an error behind.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint major = 0;
    GLint minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major < 3 || (major == 3 && minor < 3)) {
        error = "OpenGL 3.3 is needed, but the driver offers " + GlString(GL_VERSION) + " (" +
                GlString(GL_RENDERER) + ")";
        return false;
    }
    const std::string preamble = GlShaders::Preamble(options.dialect);
    if (!m_Mesh.Build(preamble, GlShaders::kMeshVertex, GlShaders::kMeshFragment, "mesh", error) ||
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
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (GLenum failure = glGetError(); failure != GL_NO_ERROR) {
        error = "OpenGL reported error " + std::to_string(failure) + " while setting up";
        return false;
    }
    Log::Info("OpenGL " + GlString(GL_VERSION) + " on " + GlString(GL_RENDERER));
    return true;
}

GlRenderBackend::~GlRenderBackend() {
    if (!m_Loaded) {
        return;
    }
    for (GpuMesh& mesh : m_Meshes) {
        glDeleteVertexArrays(1, &mesh.vertexArray);
        glDeleteBuffers(1, &mesh.vertices);
        glDeleteBuffers(1, &mesh.indices);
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
}

void GlRenderBackend::CreateMeshes() {
    glGenBuffers(1, &m_Instances);
    for (std::size_t i = 0; i < kPrimitiveMeshCount; ++i) {
        const MeshData& data = PrimitiveMeshData(static_cast<PrimitiveMesh>(i));
        GpuMesh& mesh = m_Meshes[i];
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

void GlRenderBackend::CreateShadowMap() {
    glGenTextures(1, &m_ShadowTexture);
    glBindTexture(GL_TEXTURE_2D, m_ShadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &m_ShadowFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_ShadowFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_ShadowTexture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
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

void GlRenderBackend::UploadInstances(const CameraPass& pass) {
    glBindBuffer(GL_ARRAY_BUFFER, m_Instances);
    // A fresh store each time lets the driver keep drawing from the old one meanwhile.
    glBufferData(GL_ARRAY_BUFFER, Bytes(pass.instances.size() * sizeof(MeshInstance)),
                 pass.instances.data(), GL_STREAM_DRAW);
}

void GlRenderBackend::DrawBatch(const MeshBatch& batch, RenderStats& stats) {
    const GpuMesh& mesh = m_Meshes[static_cast<std::size_t>(batch.mesh)];
    glBindVertexArray(mesh.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_Instances);
    // Instanced draws with a first instance are not in OpenGL ES 3.0, so the instance
    // attributes point at the batch's slice instead.
    const auto stride = static_cast<GLsizei>(sizeof(MeshInstance));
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

void GlRenderBackend::ShadowPass(const CameraPass& pass, RenderStats& stats) {
    glBindFramebuffer(GL_FRAMEBUFFER, m_ShadowFramebuffer);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Depth is written only while the test is on; the sprites of the last frame turned it off.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    m_Depth.Use();
    m_Depth.Set("u_ViewProjection", pass.shadowMatrix);
    for (const MeshBatch& batch : pass.opaque) {
        if (batch.castShadows) {
            DrawBatch(batch, stats);
        }
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, m_Size.x, m_Size.y);
}

void GlRenderBackend::MeshPass(const RenderFrame& frame, const CameraPass& pass,
                               RenderStats& stats) {
    const bool shadows = frame.shadows && frame.sun.enabled && frame.sun.shadows;
    m_Mesh.Use();
    m_Mesh.Set("u_ViewProjection", pass.projection * pass.view);
    m_Mesh.Set("u_ShadowMatrix", pass.shadowMatrix);
    m_Mesh.Set("u_Texture", 0);
    m_Mesh.Set("u_ShadowMap", 1);
    m_Mesh.Set("u_Ambient", glm::vec3(frame.environment.ambient));
    m_Mesh.Set("u_SunDirection", frame.sun.direction);
    m_Mesh.Set("u_SunColor", frame.sun.enabled ? frame.sun.color : glm::vec3(0.0f));
    m_Mesh.Set("u_SunShadows", shadows ? 1 : 0);
    m_Mesh.Set("u_CameraPosition", pass.position);
    m_Mesh.Set("u_Fog", frame.environment.fog ? 1 : 0);
    m_Mesh.Set("u_FogColor", glm::vec3(frame.environment.fogColor));
    m_Mesh.Set("u_FogRange", glm::vec2(frame.environment.fogStart, frame.environment.fogEnd));
    const std::size_t lights = std::min<std::size_t>(frame.lights.size(), Light::kMaxLocalLights);
    m_Mesh.Set("u_LightCount", static_cast<int>(lights));
    if (lights > 0) {
        for (auto& uniform : m_LightUniforms) {
            uniform.clear();
        }
        for (std::size_t i = 0; i < lights; ++i) {
            const LocalLight& light = frame.lights[i];
            m_LightUniforms[0].emplace_back(light.position, light.range);
            m_LightUniforms[1].emplace_back(light.direction, light.cosOuter);
            m_LightUniforms[2].emplace_back(light.color, light.cosInner);
        }
        m_Mesh.Set("u_LightPositionRange", m_LightUniforms[0]);
        m_Mesh.Set("u_LightDirectionOuter", m_LightUniforms[1]);
        m_Mesh.Set("u_LightColorInner", m_LightUniforms[2]);
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_ShadowTexture);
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
        glBindTexture(GL_TEXTURE_2D, TextureOf(batch.texture));
        DrawBatch(batch, stats);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const MeshBatch& batch : pass.transparent) {
        glBindTexture(GL_TEXTURE_2D, TextureOf(batch.texture));
        DrawBatch(batch, stats);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlRenderBackend::ParticlePass(const RenderFrame& frame, const CameraPass& pass,
                                   RenderStats& stats) {
    if (pass.particles.empty()) {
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
    glBufferData(GL_ARRAY_BUFFER, Bytes(pass.particles.size() * sizeof(ParticleInstance)),
                 pass.particles.data(), GL_STREAM_DRAW);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, Count(pass.particles.size()));
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlRenderBackend::SpritePass(const RenderFrame& frame, RenderStats& stats) {
    if (frame.spriteRuns.empty()) {
        return;
    }
    m_Sprite.Use();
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

void GlRenderBackend::Render(const RenderFrame& frame, RenderStats& stats) {
    m_Size = m_Surface.DrawableSize();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, m_Size.x, m_Size.y);
    glDepthMask(GL_TRUE);
    if (frame.passes.empty()) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (const CameraPass& pass : frame.passes) {
        UploadInstances(pass);
        if (frame.shadows && frame.sun.enabled && frame.sun.shadows) {
            ShadowPass(pass, stats);
        }
        const glm::vec4& clear = pass.clearColorValue;
        glClearColor(clear.r, clear.g, clear.b, 1.0f);
        glClear(pass.clearColor ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);
        MeshPass(frame, pass, stats);
        ParticlePass(frame, pass, stats);
        stats.instances += pass.instances.size();
        stats.particles += pass.particles.size();
    }
    SpritePass(frame, stats);
    glBindVertexArray(0);
}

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
    image->FlipVertically();
    return image;
}

}  // namespace

std::unique_ptr<RenderBackend> CreateGlRenderBackend(RenderSurface& surface, std::string& error,
                                                     const GlRenderOptions& options) {
    auto backend = std::make_unique<GlRenderBackend>(surface);
    if (!backend->Initialise(options, error)) {
        return nullptr;
    }
    return backend;
}

}  // namespace Engine
