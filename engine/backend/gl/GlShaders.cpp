/*
 * Holds the renderer's GLSL as raw strings and turns a pair of them into a linked GL program.
 * CompileProgram wraps each body through BuildShaderSource, compiles it with CompileStage and
 * links the two stages, so a body must not carry its own version line. Switches such as DEFORM,
 * LIGHTING and ALPHA arrive as preprocessor text in the defines, which both stages of a program
 * receive. Vertex outputs and fragment inputs are matched by name, so a varying changed in one
 * string must change in its partner too. The functions that touch GL need a current context.
 */
#include "engine/backend/gl/GlShaders.h"

#include <epoxy/gl.h>

#include <vector>

namespace engine::backend {

const char* GlApiName(GlApi api) { return api == GlApi::Gles30 ? "OpenGL ES 3.0" : "OpenGL 3.3 core"; }

// The order of the pieces is fixed by GLSL: the version directive must precede everything but
// comments and blanks, and the defines must precede the body whose #if lines test them.
std::string BuildShaderSource(GlApi api, std::string_view defines, std::string_view body) {
    std::string s;
    // The 200 spare bytes cover the longer ES prelude and the added newline, so the appends below
    // don't reallocate.
    s.reserve(body.size() + defines.size() + 200);
    // ES fragment shaders have no default precision for float or for sampler2DShadow, so a body
    // that used them without these lines would not compile. Desktop GLSL needs none of this.
    if (api == GlApi::Gles30) {
        s += "#version 300 es\n"
             "precision highp float;\n"
             "precision highp int;\n"
             "precision highp sampler2D;\n"
             "precision highp sampler2DShadow;\n"
             "#define GLES 1\n";
    } else {
        // GLES is defined in both branches, as 0 or 1, so a body can test it with a plain #if on
        // either API.
        s += "#version 330 core\n"
             "#define GLES 0\n";
    }
    s += defines;
    // Without this newline the last define would run into the body's first line. Empty defines
    // need none.
    if (!defines.empty() && defines.back() != '\n') s += '\n';
    s += body;
    return s;
}

namespace {

// Returns the shader, which the caller then owns, or 0 with the driver's message in log. On
// success log is left as it was.
GLuint CompileStage(GLenum stage, const std::string& source, std::string& log) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    // A null length array tells GL that the text ends at its null byte, which c_str supplies.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The reported length includes the terminating null and is 0 when there is no log. The
        // buffer therefore has at least one zeroed byte, and reading it as a C string gives an
        // empty message in that case.
        std::vector<char> buffer(static_cast<size_t>(length > 1 ? length : 1));
        glGetShaderInfoLog(shader, length, nullptr, buffer.data());
        log = buffer.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// Works in three steps, vertex stage, fragment stage, link, and each failure frees what the
// earlier steps created before it returns 0. The error text names the program, the failing step
// and the API. The name goes straight into a std::string concatenation, so it must not be null. On
// success the caller owns the program, and error is not written.
unsigned CompileProgram(GlApi api, const char* name, std::string_view defines, std::string_view vertexBody,
                        std::string_view fragmentBody, std::string& error) {
    std::string log;
    GLuint vs = CompileStage(GL_VERTEX_SHADER, BuildShaderSource(api, defines, vertexBody), log);
    if (!vs) {
        error = std::string("shader '") + name + "' (vertex, " + GlApiName(api) + "): " + log;
        return 0;
    }
    GLuint fs = CompileStage(GL_FRAGMENT_SHADER, BuildShaderSource(api, defines, fragmentBody), log);
    if (!fs) {
        // The vertex shader already exists here and would leak on this early return.
        glDeleteShader(vs);
        error = std::string("shader '") + name + "' (fragment, " + GlApiName(api) + "): " + log;
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it once the program goes. Doing it
    // before the link check means neither outcome has shaders left to clean up.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> buffer(static_cast<size_t>(length > 1 ? length : 1));
        glGetProgramInfoLog(program, length, nullptr, buffer.data());
        error = std::string("shader '") + name + "' (link, " + GlApiName(api) + "): " + buffer.data();
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

namespace shaders {

// DEFORM has to be defined, as GLSL does not read an unknown name in #if as 0. DEFORM 1 scales
// height by sy and both widths by 1/sqrt(sy), so the volume stays the same: i_Shape.w = 1 gives k
// = 0.5, sy = 0.75 and widths of about 1.155. The lean is capped at 0.6 of the mesh height and
// weighted by t squared, so a point halfway up moves a quarter as far as the top. DEFORM 2 blends
// linearly by t toward the bent position. Attribute location 2 is not used.
const char* const kMeshVertex = R"GLSL(
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 3) in vec4 i_Model0;
layout(location = 4) in vec4 i_Model1;
layout(location = 5) in vec4 i_Model2;
layout(location = 6) in vec4 i_Model3;
layout(location = 7) in vec4 i_Color;
// Per instance: the jelly's lagging point (xyz, object space) and squash (w: 0.5 rest, above
// squashes, below stretches); its rim light (rgb, strength in a).
layout(location = 8) in vec4 i_Shape;
layout(location = 9) in vec4 i_Rim;

uniform mat4 u_ViewProj;
// Height range of the mesh in its own space: deformations weigh by height above the base.
uniform vec2 u_YRange;
#if DEFORM == 2
uniform vec4 u_M0;
uniform vec4 u_M2;
uniform vec4 u_Add;
#endif

out vec3 v_WorldPos;
out vec3 v_Normal;
out vec4 v_Color;
flat out vec4 v_Rim;

void main() {
    mat4 model = mat4(i_Model0, i_Model1, i_Model2, i_Model3);
    vec3 p = a_Position;
    vec3 n = a_Normal;
    float height = max(u_YRange.y - u_YRange.x, 1e-4);
    float t = clamp((p.y - u_YRange.x) / height, 0.0, 1.0);
#if DEFORM == 1
    // Squash about the base, keeping the volume: flatter and wider, or taller and thinner.
    float k = clamp(i_Shape.w - 0.5, -0.5, 0.5);
    float sy = 1.0 - 0.5 * k;
    float sxz = inversesqrt(sy);
    p.y = u_YRange.x + (p.y - u_YRange.x) * sy;
    p.xz *= sxz;
    n = vec3(n.x / sxz, n.y / sy, n.z / sxz);
    // Lean toward the lagging point: the base stays, the top follows it most.
    vec3 lean = i_Shape.xyz;
    float leanLength = length(lean);
    float maxLean = 0.6 * height;
    if (leanLength > maxLean) lean *= maxLean / leanLength;
    float w = t * t;
    p += lean * w;
    // Tilt the normals with the lean (inverse transpose of the shear) so the light follows it.
    n = normalize(n);
    n.y -= (2.0 * t / height) * dot(lean, n);
#elif DEFORM == 2
    vec3 bent = vec3(dot(u_M0.xyz, p), p.y, dot(u_M2.xyz, p)) + u_Add.xyz;
    vec3 bentNormal = vec3(dot(u_M0.xyz, n), n.y, dot(u_M2.xyz, n));
    p = mix(p, bent, t);
    n = mix(n, bentNormal, t);
#endif
    vec4 world = model * vec4(p, 1.0);
    // Normal matrix of a translate-rotate-scale model: rotation times inverse scale.
    vec3 s2 = vec3(dot(model[0].xyz, model[0].xyz), dot(model[1].xyz, model[1].xyz), dot(model[2].xyz, model[2].xyz));
    v_Normal = mat3(model) * (n / max(s2, vec3(1e-8)));
    v_WorldPos = world.xyz;
    v_Color = i_Color;
    v_Rim = i_Rim;
    gl_Position = u_ViewProj * world;
}
)GLSL";

// LIGHTING and ALPHA both have to be defined. Shoulder leaves light up to 0.8 alone and compresses
// the rest: 1.0 becomes about 0.93, 2.0 becomes 1.1. ShadowFactor returns 1, fully lit, when
// shadows are off or the point lies outside the receiving rectangle or depth, so nothing beyond
// the map turns dark. Soft mode averages four offset taps. In LIGHTING 1 the wrapped light reaches
// zero only at a dot product of -0.45, and shadow never cuts it below 0.55. Fog is mixed in before
// the far fade, so past the fade's end only u_FarColor remains.
const char* const kMeshFragment = R"GLSL(
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec4 v_Color;
flat in vec4 v_Rim;
layout(location = 0) out vec4 o_Color;

uniform vec3 u_CameraPos;
uniform vec3 u_CameraForward;
uniform vec3 u_LightDir;    // the direction the light travels
uniform vec3 u_LightColor;  // colour x intensity; black without a light
uniform vec3 u_Ambient;
uniform mat4 u_ShadowMatrix;
uniform sampler2DShadow u_ShadowMap;
uniform vec3 u_ShadowParams;  // mode (0 off, 1 hard, 2 soft), texel size, normal offset
uniform vec4 u_ShadowRect;    // the part of the map that receives shadows (min xy, max xy)
uniform float u_ShadowFar;    // and its far depth
uniform vec4 u_Fog;           // on, start, end
uniform vec3 u_FogColor;
uniform vec2 u_FarFade;       // view depths where the far fade starts and ends
uniform vec3 u_FarColor;

// Light above 0.8 rolls off softly toward 1.2, so a bright sun plus ambient keeps the palette's
// colours instead of washing them out, while shade keeps its contrast.
vec3 Shoulder(vec3 light) {
    vec3 over = max(light - 0.8, vec3(0.0));
    return min(light, vec3(0.8)) + over / (1.0 + over / 0.4);
}

float ShadowFactor(vec3 n, vec3 l) {
    if (u_ShadowParams.x < 0.5) return 1.0;
    float ndl = clamp(dot(n, l), 0.0, 1.0);
    vec3 offsetPos = v_WorldPos + n * u_ShadowParams.z * (1.5 - ndl);
    vec4 sc = u_ShadowMatrix * vec4(offsetPos, 1.0);
    vec3 c = sc.xyz / sc.w;
    if (c.x <= u_ShadowRect.x || c.y <= u_ShadowRect.y || c.x >= u_ShadowRect.z || c.y >= u_ShadowRect.w ||
        c.z >= u_ShadowFar) return 1.0;
    float bias = 0.0008;
    if (u_ShadowParams.x < 1.5) return texture(u_ShadowMap, vec3(c.xy, c.z - bias));
    float t = u_ShadowParams.y;
    float s = texture(u_ShadowMap, vec3(c.xy + vec2(-0.9, -0.4) * t, c.z - bias));
    s += texture(u_ShadowMap, vec3(c.xy + vec2(0.4, -0.9) * t, c.z - bias));
    s += texture(u_ShadowMap, vec3(c.xy + vec2(0.9, 0.4) * t, c.z - bias));
    s += texture(u_ShadowMap, vec3(c.xy + vec2(-0.4, 0.9) * t, c.z - bias));
    return s * 0.25;
}

void main() {
    vec3 n = normalize(v_Normal);
    vec3 l = -u_LightDir;
    vec3 albedo = v_Color.rgb;
    float alpha = 1.0;
#if LIGHTING == 2
    vec3 color = albedo;
#else
#if LIGHTING == 1
    float shadow = ShadowFactor(n, l);
#else
    float shadow = 1.0;
#endif
    // A little more light from the sky than from the ground.
    vec3 ambient = u_Ambient * (0.85 + 0.15 * n.y);
#if LIGHTING == 1
    vec3 v = normalize(u_CameraPos - v_WorldPos);
    // Jelly: light wraps around the body, a tight glossy highlight and a rim light.
    float wrap = clamp((dot(n, l) + 0.45) / 1.45, 0.0, 1.0);
    vec3 h = normalize(l + v);
    float specular = pow(max(dot(n, h), 0.0), 60.0) * 0.9;
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0);
    vec3 color = albedo * Shoulder(ambient + u_LightColor * wrap * mix(0.55, 1.0, shadow))
               + u_LightColor * specular * shadow + v_Rim.rgb * (v_Rim.a * rim);
#else
    float ndl = max(dot(n, l), 0.0);
    // Faces turned from the sun take no direct light, so they need no shadow taps.
    if (ndl > 0.0) shadow = ShadowFactor(n, l);
    vec3 color = albedo * Shoulder(ambient + u_LightColor * ndl * shadow);
#endif
#endif
#if ALPHA == 1
    // See-through: the faces turned away from the eye stay more solid, so the shape still reads.
    vec3 eye = normalize(u_CameraPos - v_WorldPos);
    float edge = pow(1.0 - abs(dot(n, eye)), 2.0);
    alpha = clamp(v_Color.a + edge * 0.35, 0.0, 1.0);
#endif
    float depth = dot(v_WorldPos - u_CameraPos, u_CameraForward);
    if (u_Fog.x > 0.5) {
        float f = clamp((length(v_WorldPos - u_CameraPos) - u_Fog.y) / max(u_Fog.z - u_Fog.y, 1e-3), 0.0, 1.0);
        color = mix(color, u_FogColor, f);
    }
    color = mix(color, u_FarColor, smoothstep(u_FarFade.x, u_FarFade.y, depth));
    o_Color = vec4(color, alpha);
}
)GLSL";

// Writes no colour; the depth comes from rasterisation alone. The inputs repeat the outputs of
// kMeshVertex, so the two link together and a deformed mesh casts its deformed outline.
const char* const kDepthFragment = R"GLSL(
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec4 v_Color;
flat in vec4 v_Rim;
void main() {}
)GLSL";

// The quad is spread along the camera's right and up axes, which keeps it facing the view. Size is
// halved because corners are measured from the centre: with size 2, corner (1, 1) lands one unit
// right and one unit up. The corner doubles as v_Uv, in which the fragment shader expects the
// shape to end at radius 1.
const char* const kParticleVertex = R"GLSL(
layout(location = 0) in vec2 a_Corner;
layout(location = 1) in vec4 i_PositionSize;
layout(location = 2) in vec4 i_Color;
uniform mat4 u_ViewProj;
uniform vec3 u_CameraRight;
uniform vec3 u_CameraUp;
out vec2 v_Uv;
out vec4 v_Color;
out vec3 v_WorldPos;
void main() {
    vec3 world = i_PositionSize.xyz + (u_CameraRight * a_Corner.x + u_CameraUp * a_Corner.y) * (0.5 * i_PositionSize.w);
    v_Uv = a_Corner;
    v_Color = i_Color;
    v_WorldPos = world;
    gl_Position = u_ViewProj * vec4(world, 1.0);
}
)GLSL";

// All shapes come from v_Uv without a texture. The soft disc fades from radius 0.25 to 1, the
// third shape is solid to 0.8 and then falls off quickly. Star folds the plane by mirroring until
// one arm stands for all five, then returns a signed distance, negative inside. Fog and far fade
// change only the colour, not the alpha. Fragments under 0.004 alpha, about one step of an 8-bit
// channel, are dropped.
const char* const kParticleFragment = R"GLSL(
in vec2 v_Uv;
in vec4 v_Color;
in vec3 v_WorldPos;
layout(location = 0) out vec4 o_Color;
uniform vec4 u_Tint;
uniform float u_Shape;  // 0 soft disc, 1 star, 2 droplet
uniform vec3 u_CameraPos;
uniform vec3 u_CameraForward;
uniform vec4 u_Fog;
uniform vec3 u_FogColor;
uniform vec2 u_FarFade;
uniform vec3 u_FarColor;

float Star(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}

void main() {
    float r = length(v_Uv);
    float a;
    if (u_Shape < 0.5) {
        a = 1.0 - smoothstep(0.25, 1.0, r);
    } else if (u_Shape < 1.5) {
        a = 1.0 - smoothstep(-0.04, 0.04, Star(v_Uv, 0.95, 0.45));
    } else {
        a = 1.0 - smoothstep(0.8, 1.0, r);
    }
    vec4 c = v_Color * u_Tint;
    vec3 color = c.rgb;
    float depth = dot(v_WorldPos - u_CameraPos, u_CameraForward);
    if (u_Fog.x > 0.5) {
        float f = clamp((length(v_WorldPos - u_CameraPos) - u_Fog.y) / max(u_Fog.z - u_Fog.y, 1e-3), 0.0, 1.0);
        color = mix(color, u_FogColor, f);
    }
    color = mix(color, u_FarColor, smoothstep(u_FarFade.x, u_FarFade.y, depth));
    if (c.a * a < 0.004) discard;
    o_Color = vec4(color, c.a * a);
}
)GLSL";

// Maps pixels to clip space: on a 1920 wide screen x = 0 gives -1, 960 gives 0 and 1920 gives 1.
// Pixel y already grows upward as clip y does, so there is no flip. Locations 0 to 5 must agree
// with the attribute setup in GlUiRenderer::Init.
const char* const kUiVertex = R"GLSL(
layout(location = 0) in vec2 a_Position;  // pixels, origin bottom-left
layout(location = 1) in vec2 a_Local;     // pixels from the shape's centre, along its axes
layout(location = 2) in vec4 a_Color;
layout(location = 3) in vec4 a_Shape;     // kind, half width, half height, corner radius / ring width
layout(location = 4) in vec4 a_Fill;      // radial fill: amount, start angle, direction; edge softness
layout(location = 5) in vec2 a_Uv;
uniform vec2 u_Screen;
out vec2 v_Local;
out vec4 v_Color;
out vec4 v_Shape;
out vec4 v_Fill;
out vec2 v_Uv;
void main() {
    v_Local = a_Local;
    v_Color = a_Color;
    v_Shape = a_Shape;
    v_Fill = a_Fill;
    v_Uv = a_Uv;
    gl_Position = vec4(a_Position / u_Screen * 2.0 - 1.0, 0.0, 1.0);
}
)GLSL";

// Every shape but the glyph becomes a signed distance d in pixels, negative inside, and coverage
// is 0.5 - d / soft: with soft 1 the edge is half covered and half a pixel further in is solid.
// The ring takes its width inward from the ellipse, so a width of 10 covers distances -10 to 0.
// Frames read their width from v_Fill.y, which is otherwise the start angle, so v_Fill.z must be 0
// for them. For a sector starting at the top (pi/2) with direction -1, the right side has swept
// 0.25.
const char* const kUiFragment = R"GLSL(
in vec2 v_Local;
in vec4 v_Color;
in vec4 v_Shape;
in vec4 v_Fill;
in vec2 v_Uv;
layout(location = 0) out vec4 o_Color;
uniform sampler2D u_Atlas;

float RoundBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float Ellipse(vec2 p, vec2 ab) {
    ab = max(ab, vec2(1e-3));
    float k0 = length(p / ab);
    float k1 = length(p / (ab * ab));
    return k1 < 1e-6 ? -min(ab.x, ab.y) : k0 * (k0 - 1.0) / k1;
}
float Triangle(vec2 p, vec2 p0, vec2 p1, vec2 p2) {
    vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
    vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
    vec2 pq0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
    vec2 pq1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
    vec2 pq2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
    float s = sign(e0.x * e2.y - e0.y * e2.x);
    vec2 d = min(min(vec2(dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                     vec2(dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                     vec2(dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
    return -sqrt(d.x) * sign(d.y);
}
float Star(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}

void main() {
    int kind = int(v_Shape.x + 0.5);
    float alpha;
    vec2 p = v_Local;
    vec2 h = v_Shape.yz;
    if (kind == 6) {
        alpha = texture(u_Atlas, v_Uv).r;
    } else {
        float d;
        if (kind <= 1) d = RoundBox(p, h, min(v_Shape.w, min(h.x, h.y)));
        else if (kind == 2) d = Ellipse(p, h);
        else if (kind == 3) d = abs(Ellipse(p, h) + v_Shape.w * 0.5) - v_Shape.w * 0.5;
        else if (kind == 4) d = Triangle(p, vec2(-h.x, -h.y), vec2(h.x, -h.y), vec2(0.0, h.y));
        else if (kind == 7) {
            // Rounded frame: `v_Fill.y` wide, inside the rectangle's edge.
            float w = v_Fill.y;
            vec2 inner = max(h - vec2(w * 0.5), vec2(0.0));
            d = abs(RoundBox(p, inner, min(max(v_Shape.w - w * 0.5, 0.0), min(inner.x, inner.y)))) - w * 0.5;
        }
        else d = Star(p * vec2(1.0, 1.0) + vec2(0.0, 0.06 * min(h.x, h.y)), min(h.x, h.y), 0.45);
        float soft = max(v_Fill.w, 1.0);
        alpha = clamp(0.5 - d / soft, 0.0, 1.0);
    }
    if (v_Fill.z != 0.0) {
        // Radial fill: the visible sector starts at the origin angle and sweeps the amount.
        const float TAU = 6.28318530718;
        float a = atan(p.y, p.x);
        float swept = mod(v_Fill.z * (a - v_Fill.y), TAU) / TAU;
        if (swept > v_Fill.x) alpha = 0.0;
    }
    float outAlpha = v_Color.a * alpha;
    if (outAlpha < 0.002) discard;
    o_Color = vec4(v_Color.rgb, outAlpha);
}
)GLSL";

}  // namespace shaders

}  // namespace engine::backend
