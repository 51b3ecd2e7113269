#pragma once
// The renderer's GLSL. Every shader is written once in the common subset of GLSL 3.30 core and
// GLSL ES 3.00; a small prelude picks the version line (and ES precisions) for the context.
#include <string>
#include <string_view>

namespace engine::backend {

enum class GlApi { Gl33, Gles30 };

const char* GlApiName(GlApi api);

// The version line and precisions for `api`, then `defines`, then `body`.
std::string BuildShaderSource(GlApi api, std::string_view defines, std::string_view body);

// Compiles and links a program; binds nothing (attribute locations are in the sources). Returns 0
// with `error` holding the driver's log (and which program) on failure.
unsigned CompileProgram(GlApi api, const char* name, std::string_view defines, std::string_view vertexBody,
                        std::string_view fragmentBody, std::string& error);

namespace shaders {
extern const char* const kMeshVertex;      // meshes, instanced; DEFORM 0 none, 1 slime, 2 bend
extern const char* const kMeshFragment;    // LIGHTING 0 standard, 1 slime, 2 unlit; ALPHA 0/1
extern const char* const kDepthFragment;   // shadow pass
extern const char* const kParticleVertex;  // camera-facing billboards, instanced
extern const char* const kParticleFragment;
extern const char* const kUiVertex;        // interface: shapes and glyphs in one batch
extern const char* const kUiFragment;
}  // namespace shaders

}  // namespace engine::backend
