/*
 * Draws meshes and sprites through OpenGL ES into the window or into off-screen targets, and hands
 * out numeric handles for the GL objects it owns. A frame runs as BeginPass, then clip, view and
 * draw calls, then EndFrame. BeginPass sets the pass size and _flip, which the clip, the world
 * view and the sprite matrix all depend on, so it must come first. Multisampled targets are drawn
 * into one framebuffer and copied to a sampled texture by Resolve when the pass moves to another
 * target, the frame ends or the pixels are read.
 */
#include "backends/gl/GlDevice.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <vector>

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "backends/gl/Extensions.h"

namespace backends {

namespace {

// The wrapped diffuse and Blinn highlight of engine::Shade, per vertex as the first renderer lit
// (the look the themes were made for), which leaves the fragments one read of a varying: the
// cheapest fill there is, for phones and for software GL alike.
constexpr const char* MeshVertexShader = R"(#version 100
attribute vec3 aPosition;
attribute vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
uniform vec4 uBaseColor;
uniform float uLit;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform float uIntensity;
uniform vec3 uAmbient;
uniform float uWrap;
uniform float uSpecular;
uniform float uShininess;
uniform vec3 uEye;
uniform vec3 uToCamera;
uniform float uPerspective;
varying vec4 vColour;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    gl_Position = uViewProjection * world;
    if (uLit < 0.5) {
        vColour = uBaseColor;
        return;
    }
    vec3 n = normalize(uNormalMatrix * aNormal);
    float ndl = dot(n, uToLight);
    float k = uIntensity * max((ndl + uWrap) / (1.0 + uWrap), 0.0);
    vec3 colour = uBaseColor.rgb * (uAmbient + uLightColor * k);
    if (uSpecular > 0.0 && ndl > 0.0) {
        vec3 toCamera = uPerspective > 0.5 ? normalize(uEye - world.xyz) : uToCamera;
        vec3 h = normalize(uToLight + toCamera);
        colour += pow(max(dot(n, h), 0.0), uShininess) * uSpecular * uIntensity * uLightColor;
    }
    vColour = vec4(clamp(colour, 0.0, 1.0), uBaseColor.a);
}
)";

// Only passes on the interpolated vertex colour, so lit and unlit meshes share one program and
// uLit is tested per vertex.
constexpr const char* MeshFragmentShader = R"(#version 100
precision mediump float;
varying vec4 vColour;
void main() {
    gl_FragColor = vColour;
}
)";

// Positions go through a single matrix, which lets DrawSprites use the same program for pixel and
// world coordinates by changing uMatrix.
constexpr const char* SpriteVertexShader = R"(#version 100
attribute vec3 aPosition;
attribute vec2 aUv;
attribute vec4 aTint;
uniform mat4 uMatrix;
varying vec2 vUv;
varying vec4 vTint;
void main() {
    vUv = aUv;
    vTint = aTint;
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

constexpr const char* SpriteFragmentShader = R"(#version 100
precision mediump float;
uniform sampler2D uTexture;
varying vec2 vUv;
varying vec4 vTint;
void main() {
    gl_FragColor = texture2D(uTexture, vUv) * vTint;
}
)";

// Returns 0 on failure, with the driver's log in error and the shader already deleted, so callers
// have nothing to free. The log is cut at 1023 characters to keep its terminating zero.
GLuint Compile(GLenum kind, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool HasExtension(const char* name) {
    return ListsExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

const char* GlString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    // glGetString returns null when it fails, and a std::string must not be built from null.
    return s ? s : "?";
}

}  // namespace

struct GlDevice::Program {
    GLuint Id = 0;
    // Keyed by the literal's address: a lookup per draw must not build strings.
    std::unordered_map<const char*, GLint> Uniforms;

    // Asks GL for a location once per name and program, then answers from the map. A name the
    // linker dropped gives -1, which is cached too; glUniform calls ignore that location. Pass
    // string literals only, since a reused buffer would keep its address while its text changed.
    GLint U(const char* name) {
        const auto it = Uniforms.find(name);
        if (it != Uniforms.end()) {
            return it->second;
        }
        const GLint at = glGetUniformLocation(Id, name);
        Uniforms.emplace(name, at);
        return at;
    }
    ~Program() {
        if (Id) {
            glDeleteProgram(Id);
        }
    }
};

namespace {

// Builds a program whose attributes sit at fixed locations, numbered in list order: {"aPosition",
// "aUv", "aTint"} become 0, 1 and 2. The draw methods use these bare numbers in
// glVertexAttribPointer, so reordering a list means changing the matching draw method.
std::unique_ptr<GlDevice::Program> Link(const char* vertex, const char* fragment,
                                        std::initializer_list<const char*> attributes, std::string& error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) {
        return nullptr;
    }
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return nullptr;
    }
    auto program = std::make_unique<GlDevice::Program>();
    program->Id = glCreateProgram();
    glAttachShader(program->Id, vs);
    glAttachShader(program->Id, fs);
    GLuint location = 0;
    // Attribute bindings take effect only at the next link, so this has to come before
    // glLinkProgram.
    for (const char* name : attributes) {
        glBindAttribLocation(program->Id, location++, name);
    }
    glLinkProgram(program->Id);
    // GL only marks an attached shader for deletion and frees it with the program, so this is
    // right whether or not the link worked.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program->Id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program->Id, sizeof log - 1, nullptr, log);
        error = std::string("shader program: ") + log;
        // The program object goes with the unique_ptr, whose destructor deletes the GL name.
        return nullptr;
    }
    return program;
}

}  // namespace

std::unique_ptr<GlDevice> GlDevice::Create(int screenWidth, int screenHeight, std::string& error) {
    std::unique_ptr<GlDevice> device(new GlDevice());
    // A failed Init may leave some objects made. The destructor copes with that, because GL
    // ignores the name 0 in its delete calls.
    if (!device->Init(screenWidth, screenHeight, error)) {
        return nullptr;
    }
    return device;
}

// Needs a current context. It reads the limits first, because the later steps depend on them:
// CreateTarget checks _maxTextureSize and picks its storage by _samples and _depth24.
bool GlDevice::Init(int screenWidth, int screenHeight, std::string& error) {
    const char* version = GlString(GL_VERSION);
    _description = std::string(version) + ", " + GlString(GL_RENDERER);
    if (std::strncmp(version, "OpenGL ES ", 10) != 0) {
        error = std::string("the GL context is not OpenGL ES (") + version + ")";
        return false;
    }
    // The ten characters matched above are followed by the major version, so "OpenGL ES 3.2" gives
    // '3' and "OpenGL ES 2.0" gives '2'.
    _es3 = version[10] >= '3';
    _uintIndices = _es3 || HasExtension("GL_OES_element_index_uint");
    _depth24 = _es3 || HasExtension("GL_OES_depth24");
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &_maxTextureSize);
    GLint maxRenderbuffer = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    // A target needs a texture and renderbuffers of the same size, so the smaller limit holds for
    // both. With 16384 for textures and 8192 for renderbuffers, the limit is 8192, and plain
    // textures are held to it as well.
    _maxTextureSize = std::max(1, std::min(_maxTextureSize, maxRenderbuffer));
    if (_es3) {
        GLint samples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &samples);
        // A GPU offering 8 samples gets 4, and one reporting 0 gets 1, which CreateTarget takes as
        // no multisampling. On ES 2 the field keeps its default of 1.
        _samples = std::clamp(samples, 1, 4);
    }
    _meshProgram = Link(MeshVertexShader, MeshFragmentShader, {"aPosition", "aNormal"}, error);
    _spriteProgram = Link(SpriteVertexShader, SpriteFragmentShader, {"aPosition", "aUv", "aTint"}, error);
    if (!_meshProgram || !_spriteProgram) {
        return false;
    }
    glGenBuffers(1, &_streamVertices);
    glGenBuffers(1, &_streamIndices);
    // Rows are tightly packed in both directions, for uploads and for glReadPixels.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glEnable(GL_BLEND);
    // Straight alpha, as the draw list's colours are.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // With a size of 0 no target is made and _screen stays 0, the handle BeginPass takes to mean
    // the window's framebuffer.
    if (screenWidth > 0 && screenHeight > 0) {
        if (screenWidth > _maxTextureSize || screenHeight > _maxTextureSize) {
            error = "screen of " + std::to_string(screenWidth) + "x" + std::to_string(screenHeight) +
                    " is larger than the GPU's " + std::to_string(_maxTextureSize) + " pixels a side";
            return false;
        }
        _screen = CreateTarget(screenWidth, screenHeight);
        if (!_screen) {
            error = "could not make the off-screen screen: " + _error;
            return false;
        }
    }
    return true;
}

// The context must still be current here. The two programs are members and go after this body, so
// they need it too.
GlDevice::~GlDevice() {
    for (auto& [handle, mesh] : _meshes) {
        glDeleteBuffers(1, &mesh.Vertices);
        glDeleteBuffers(1, &mesh.Indices);
    }
    // The handles are copied first because DeleteTarget erases from _targets, which would
    // invalidate the iterator of a loop over it. Targets go before textures because each target's
    // colour texture is listed in _textures too, and DeleteTarget removes that entry.
    std::vector<GpuHandle> targets;
    for (auto& [handle, target] : _targets) {
        targets.push_back(handle);
    }
    for (const GpuHandle t : targets) {
        DeleteTarget(t);
    }
    for (auto& [handle, texture] : _textures) {
        glDeleteTextures(1, &texture);
    }
    glDeleteBuffers(1, &_streamVertices);
    glDeleteBuffers(1, &_streamIndices);
}

// Checks everything before making a GL object, so a rejected mesh leaves nothing behind but the
// message in _error. There must be one normal per position and whole triangles only.
GpuHandle GlDevice::CreateMesh(const engine::Mesh& mesh) {
    const std::size_t n = mesh.Positions.size();
    if (n == 0 || mesh.Normals.size() != n || mesh.Indices.empty() || mesh.Indices.size() % 3 != 0) {
        _error = "the mesh has " + std::to_string(n) + " positions, " + std::to_string(mesh.Normals.size()) +
                 " normals and " + std::to_string(mesh.Indices.size()) + " indices";
        return 0;
    }
    for (const std::uint32_t i : mesh.Indices) {
        if (i >= n) {
            _error = "index " + std::to_string(i) + " is past the " + std::to_string(n) + " vertices";
            return 0;
        }
    }
    // With 65535 vertices the highest index is 65534 and fits 16 bits; from 65536 vertices on, the
    // indices are stored in 32 bits.
    const bool wide = n > 65535;
    if (wide && !_uintIndices) {
        _error = "more than 65535 vertices and the GPU takes 16-bit indices only";
        return 0;
    }
    std::vector<float> interleaved;
    interleaved.reserve(n * 6);
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec3& p = mesh.Positions[i];
        const glm::vec3& q = mesh.Normals[i];
        // Six floats a vertex, position then normal. DrawMesh relies on this layout: a stride of
        // 24 bytes with the normal at byte 12.
        interleaved.insert(interleaved.end(), {p.x, p.y, p.z, q.x, q.y, q.z});
    }
    MeshObject object;
    object.IndexCount = static_cast<int>(mesh.Indices.size());
    object.WideIndices = wide;
    glGenBuffers(1, &object.Vertices);
    glGenBuffers(1, &object.Indices);
    glBindBuffer(GL_ARRAY_BUFFER, object.Vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                 interleaved.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, object.Indices);
    if (wide) {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.Indices.size() * 4),
                     mesh.Indices.data(), GL_STATIC_DRAW);
    } else {
        // Narrowing loses nothing: each index was checked to be below n, and n is at most 65535
        // here.
        std::vector<std::uint16_t> narrow(mesh.Indices.begin(), mesh.Indices.end());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(narrow.size() * 2), narrow.data(),
                     GL_STATIC_DRAW);
    }
    if (glGetError() == GL_OUT_OF_MEMORY) {
        glDeleteBuffers(1, &object.Vertices);
        glDeleteBuffers(1, &object.Indices);
        _error = "the GPU is out of memory";
        return 0;
    }
    // Meshes, textures and targets draw their handles from one counter that starts at 1 and only
    // counts up. So 0 is free to mean failure or the window, and a deleted handle does not come
    // back for a newer object.
    const GpuHandle handle = _next++;
    _meshes.emplace(handle, object);
    return handle;
}

void GlDevice::DeleteMesh(GpuHandle mesh) {
    if (const auto it = _meshes.find(mesh); it != _meshes.end()) {
        glDeleteBuffers(1, &it->second.Vertices);
        glDeleteBuffers(1, &it->second.Indices);
        _meshes.erase(it);
    }
}

GpuHandle GlDevice::CreateTexture(const engine::Image& image, bool linear) {
    if (image.Empty() || image.Width > _maxTextureSize || image.Height > _maxTextureSize) {
        _error = "a texture of " + std::to_string(image.Width) + "x" + std::to_string(image.Height) +
                 " pixels does not fit the GPU's " + std::to_string(_maxTextureSize);
        return 0;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    // No mipmaps are uploaded, so the minifying filter must be one that does not use them; GL's
    // default does, and would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Clamped: the only wrapping GL ES 2 allows for textures of any size.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.Width, image.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.Pixels.data());
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        _error = "the GPU refused a texture of " + std::to_string(image.Width) + "x" +
                 std::to_string(image.Height);
        return 0;
    }
    const GpuHandle handle = _next++;
    _textures.emplace(handle, texture);
    return handle;
}

bool GlDevice::UpdateTexture(GpuHandle texture, const engine::Image& image) {
    const auto it = _textures.find(texture);
    if (it == _textures.end() || image.Empty()) {
        return false;
    }
    glBindTexture(GL_TEXTURE_2D, it->second);
    // Writes into the existing storage from the corner at 0, 0. A smaller image changes only that
    // part, while a larger one is refused by GL and returns false.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.Width, image.Height, GL_RGBA, GL_UNSIGNED_BYTE,
                    image.Pixels.data());
    return glGetError() == GL_NO_ERROR;
}

void GlDevice::DeleteTexture(GpuHandle texture) {
    if (const auto it = _textures.find(texture); it != _textures.end()) {
        glDeleteTextures(1, &it->second);
        _textures.erase(it);
    }
}

// Makes a colour texture with its framebuffer and, when multisampling, a second framebuffer to
// draw into. The depth buffer belongs to whichever of the two is drawn into, since the resolve
// copies colour only.
GpuHandle GlDevice::CreateTarget(int width, int height) {
    if (width <= 0 || height <= 0 || width > _maxTextureSize || height > _maxTextureSize) {
        _error = "a target of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
        return 0;
    }
    Target t;
    t.Width = width;
    t.Height = height;
    glGenTextures(1, &t.Color);
    glBindTexture(GL_TEXTURE_2D, t.Color);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Null allocates the storage without filling it, so the picture is undefined until a pass
    // clears it with a colour.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &t.Framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.Framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.Color, 0);
    const GLenum depthFormat = _depth24 ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16;
    bool ok = true;
    if (_samples > 1) {
        glGenRenderbuffers(1, &t.MultiColor);
        glBindRenderbuffer(GL_RENDERBUFFER, t.MultiColor);
        // The format matches the RGBA texture with 8 bits a channel, as ES 3 requires of a blit
        // that resolves samples.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, _samples, GL_RGBA8, width, height);
        glGenRenderbuffers(1, &t.MultiDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.MultiDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, _samples, GL_DEPTH_COMPONENT24, width, height);
        glGenFramebuffers(1, &t.MultiFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, t.MultiFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.MultiColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.MultiDepth);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    } else {
        glGenRenderbuffers(1, &t.Depth);
        glBindRenderbuffer(GL_RENDERBUFFER, t.Depth);
        glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.Depth);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const GpuHandle handle = _next++;
    // The colour texture gets a handle of its own in _textures, so DrawSprites can draw a target's
    // picture like any uploaded texture.
    t.Texture = _next++;
    _textures.emplace(t.Texture, t.Color);
    _targets.emplace(handle, t);
    // The target is registered before this test so that DeleteTarget can undo a half-made one. The
    // message is set afterwards, and the two handles used up are simply skipped.
    if (!ok || glGetError() == GL_OUT_OF_MEMORY) {
        DeleteTarget(handle);
        _error = "the GPU could not make a target of " + std::to_string(width) + "x" + std::to_string(height);
        return 0;
    }
    return handle;
}

// The texture shows the picture as last resolved. With multisampling, what the current pass has
// drawn appears in it only after a switch to another target, EndFrame or ReadTarget.
GpuHandle GlDevice::TargetTexture(GpuHandle target) const {
    const auto it = _targets.find(target);
    return it == _targets.end() ? 0 : it->second.Texture;
}

void GlDevice::DeleteTarget(GpuHandle target) {
    const auto it = _targets.find(target);
    if (it == _targets.end()) {
        return;
    }
    Target& t = it->second;
    // The names a target does not use are 0, which GL ignores, so both kinds of target share this
    // path.
    glDeleteFramebuffers(1, &t.Framebuffer);
    glDeleteRenderbuffers(1, &t.Depth);
    glDeleteFramebuffers(1, &t.MultiFramebuffer);
    glDeleteRenderbuffers(1, &t.MultiColor);
    glDeleteRenderbuffers(1, &t.MultiDepth);
    // The texture's handle dies with its target, and later draws with it do nothing.
    _textures.erase(t.Texture);
    glDeleteTextures(1, &t.Color);
    if (_current == target) {
        _current = 0;
    }
    // Last, because t refers into this entry.
    _targets.erase(it);
}

// Copies the multisampled picture into the sampled texture if a pass has begun since the last
// copy. Handle 0 and unknown handles do nothing. When it does copy, it leaves framebuffer 0 bound
// and the clip off, so the caller has to bind what it needs next.
void GlDevice::Resolve(GpuHandle target) {
    const auto it = _targets.find(target);
    if (it == _targets.end() || !it->second.Dirty) {
        return;
    }
    Target& t = it->second;
    t.Dirty = false;
    if (!t.MultiFramebuffer) {
        return;
    }
    // The scissor box limits blits too; a clip left on would leave the rest of the texture with
    // its old picture.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.MultiFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.Framebuffer);
    glBlitFramebuffer(0, 0, t.Width, t.Height, 0, 0, t.Width, t.Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlDevice::BeginPass(GpuHandle target, int width, int height, const std::optional<engine::Color>& clear) {
    // Beginning the same target again skips the resolve, as more drawing into it is to follow. The
    // previous target is finished here, so its texture can be sampled in the new pass.
    if (_current != target) {
        Resolve(_current);
    }
    _current = target;
    _flip = target != 0;
    if (target) {
        const auto it = _targets.find(target);
        if (it == _targets.end()) {
            return;
        }
        Target& t = it->second;
        t.Dirty = true;
        glBindFramebuffer(GL_FRAMEBUFFER, t.MultiFramebuffer ? t.MultiFramebuffer : t.Framebuffer);
        // A target's own size replaces the arguments, which count only for the window.
        width = t.Width;
        height = t.Height;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // At least 1, because DrawSprites divides by both sizes.
    _passWidth = std::max(width, 1);
    _passHeight = std::max(height, 1);
    glViewport(0, 0, _passWidth, _passHeight);
    glDisable(GL_SCISSOR_TEST);
    // glClear obeys the depth mask, and an earlier SetDepth may have turned writing off, in which
    // case old depths would survive into this pass.
    glDepthMask(GL_TRUE);
    GLbitfield bits = GL_DEPTH_BUFFER_BIT;
    // Without a clear colour the old picture stays and is drawn over; depth is cleared either way.
    if (clear) {
        glClearColor(clear->R, clear->G, clear->B, clear->A);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    glClearDepthf(1.0f);
    glClear(bits);
}

// Lets what follows draw over everything so far, whatever its depth. The clip is lifted for the
// clear and then put back, so the caller's clip still holds. The mask stays on, but each draw sets
// its own through SetDepth.
void GlDevice::ClearDepth() {
    GLboolean scissor = GL_FALSE;
    glGetBooleanv(GL_SCISSOR_TEST, &scissor);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
    }
}

void GlDevice::SetClip(const std::optional<engine::ClipRect>& clip) {
    if (!clip) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    const int w = std::max(clip->Width, 0);
    const int h = std::max(clip->Height, 0);
    // GL measures the box from row 0, the bottom row in a window, while clips measure from the
    // top. In a window 600 high, a clip at Y 10 with height 100 starts at 600 - 10 - 100 = 490.
    // Targets store their top row as row 0, so there Y is used as it is.
    glScissor(clip->X, _flip ? clip->Y : _passHeight - clip->Y - h, w, h);
}

// Call it after BeginPass, since _flip is baked into the matrix here. The view and its light stay
// in force for mesh and world sprite draws until the next call.
void GlDevice::SetWorldView(const engine::WorldView& view) {
    _view = view;
    glm::mat4 projection = view.Projection;
    if (_flip) {
        // Off-screen pictures keep their top row first, like uploaded textures.
        projection = glm::mat4(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                               0.0f, 0.0f, 1.0f) *
                     projection;
    }
    _viewProjection = projection * view.View;
}

void GlDevice::SetDepth(DepthMode depth) {
    if (depth == DepthMode::Off) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        return;
    }
    glEnable(GL_DEPTH_TEST);
    // Equal depths pass, so a surface drawn again in the same place covers the first one.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(depth == DepthMode::TestWrite ? GL_TRUE : GL_FALSE);
}

void GlDevice::DrawMesh(GpuHandle mesh, const MeshMaterial& material, DepthMode depth) {
    const auto it = _meshes.find(mesh);
    if (it == _meshes.end()) {
        return;
    }
    const MeshObject& m = it->second;
    Program& p = *_meshProgram;
    glUseProgram(p.Id);
    glUniformMatrix4fv(p.U("uModel"), 1, GL_FALSE, glm::value_ptr(material.Model));
    glUniformMatrix4fv(p.U("uViewProjection"), 1, GL_FALSE, glm::value_ptr(_viewProjection));
    // The inverse transpose keeps normals perpendicular under uneven scaling: a model stretched by
    // 2 along x needs its normals scaled by 0.5 there. The shader restores their length.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(material.Model)));
    glUniformMatrix3fv(p.U("uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(normalMatrix));
    const engine::Color& c = material.BaseColor;
    glUniform4f(p.U("uBaseColor"), c.R, c.G, c.B, c.A);
    glUniform1f(p.U("uLit"), material.Lit ? 1.0f : 0.0f);
    const engine::DirectionalLight& light = _view.Light;
    // Direction is the way the light travels, and the shader wants the way back to it. The shader
    // does not normalise this vector, so Direction must have unit length for the shading to come
    // out right.
    glUniform3f(p.U("uToLight"), -light.Direction.x, -light.Direction.y, -light.Direction.z);
    glUniform3f(p.U("uLightColor"), light.LightColor.R, light.LightColor.G, light.LightColor.B);
    glUniform1f(p.U("uIntensity"), light.Intensity);
    glUniform3f(p.U("uAmbient"), light.Ambient.R, light.Ambient.G, light.Ambient.B);
    // Wrap carries light past the edge where it would end. With a wrap of 0.5, a normal whose dot
    // product with the light is -0.25 still gets (-0.25 + 0.5) / 1.5, about 0.17 of the intensity,
    // while a wrap of 0 gives it none.
    glUniform1f(p.U("uWrap"), light.Wrap);
    glUniform1f(p.U("uSpecular"), material.Specular);
    glUniform1f(p.U("uShininess"), material.Shininess);
    glUniform3f(p.U("uEye"), _view.Eye.x, _view.Eye.y, _view.Eye.z);
    // Used only without perspective, where the direction to the camera is the same for all points;
    // with perspective the shader works it out from uEye.
    glUniform3f(p.U("uToCamera"), -_view.Forward.x, -_view.Forward.y, -_view.Forward.z);
    glUniform1f(p.U("uPerspective"), _view.Perspective ? 1.0f : 0.0f);
    SetDepth(depth);
    // Outsides wind clockwise on the y-up picture; flipping the picture flips that.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(_flip ? GL_CCW : GL_CW);
    glBindBuffer(GL_ARRAY_BUFFER, m.Vertices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.Indices);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // Meshes have no third attribute; DrawSprites leaves it enabled and pointing into the sprite
    // stream.
    glDisableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glDrawElements(GL_TRIANGLES, m.IndexCount, m.WideIndices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
    // Sprites set no culling of their own, so leaving it on would drop those wound the other way.
    glDisable(GL_CULL_FACE);
}

// Uploads the vertices and indices afresh on each call, so the caller's arrays are free once it
// returns. Indices must be below vertexCount. An unknown texture or an empty batch draws nothing.
void GlDevice::DrawSprites(const SpriteVertex* vertices, std::size_t vertexCount,
                           const std::uint16_t* indices, std::size_t indexCount, GpuHandle texture,
                           const SpriteMode& mode) {
    const bool world = mode.In == SpriteMode::Space::World;
    const auto it = _textures.find(texture);
    if (it == _textures.end() || vertexCount == 0 || indexCount == 0) {
        return;
    }
    Program& p = *_spriteProgram;
    glUseProgram(p.Id);
    glm::mat4 matrix;
    if (world) {
        matrix = _viewProjection;
    } else {
        // Pixels, y down, to clip space.
        const float sx = 2.0f / static_cast<float>(_passWidth);
        // In a window 600 high, y 0 maps to 1 at the top, y 150 to -0.5 + 1 = 0.5, and y 600 to
        // -1. In a target the signs swap, so y 0 maps to -1, the row stored first.
        const float sy = (_flip ? 2.0f : -2.0f) / static_cast<float>(_passHeight);
        matrix = glm::mat4(sx, 0.0f, 0.0f, 0.0f, 0.0f, sy, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -1.0f,
                           _flip ? -1.0f : 1.0f, 0.0f, 1.0f);
    }
    glUniformMatrix4fv(p.U("uMatrix"), 1, GL_FALSE, glm::value_ptr(matrix));
    glUniform1i(p.U("uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, it->second);
    // Pixel sprites ignore mode.Depth and cover each other in drawing order.
    SetDepth(world ? mode.Depth : DepthMode::Off);
    if (mode.Blend) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    glBindBuffer(GL_ARRAY_BUFFER, _streamVertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount * sizeof(SpriteVertex)), vertices,
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _streamIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * sizeof(std::uint16_t)),
                 indices, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<const void*>(offsetof(SpriteVertex, Position)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<const void*>(offsetof(SpriteVertex, Uv)));
    // Normalised, so a tint byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex),
                          reinterpret_cast<const void*>(offsetof(SpriteVertex, Tint)));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, nullptr);
    // Blending is on by default since Init, and DrawMesh relies on that without setting it.
    glEnable(GL_BLEND);
}

// Resolves the last target of the frame, since no later BeginPass would do so before its texture
// is used.
void GlDevice::EndFrame() {
    Resolve(_current);
    _current = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GlDevice::ReadScreen(engine::Image& out) {
    // For a window _screen is 0, which is not in _targets.
    if (_targets.find(_screen) == _targets.end()) {
        _error = "the screen is a window: there is nothing to read back";
        return false;
    }
    return ReadTarget(_screen, out);
}

bool GlDevice::ReadTarget(GpuHandle target, engine::Image& out) {
    const auto it = _targets.find(target);
    if (it == _targets.end()) {
        _error = "no such target";
        return false;
    }
    // Samples cannot be read with glReadPixels, so they are resolved first and the read below uses
    // the plain framebuffer. The iterator stays valid, as Resolve leaves the map's entries in
    // place.
    Resolve(target);
    const Target& t = it->second;
    out = engine::Image(t.Width, t.Height);
    glBindFramebuffer(GL_FRAMEBUFFER, t.Framebuffer);
    // Reading starts at row 0, which in a target is the top of the picture, so the image comes out
    // upright without reversing rows.
    glReadPixels(0, 0, t.Width, t.Height, GL_RGBA, GL_UNSIGNED_BYTE, out.Pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

}  // namespace backends
