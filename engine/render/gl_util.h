// Small GL helpers shared by the renderer's parts: shader programs, error checks, sRGB.
#pragma once

#include <epoxy/gl.h>

#include <string>
#include <string_view>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine::render {

// Compiles and links a program from the bodies of a vertex and a fragment shader; the version
// line (GLSL ES 3.00 or GLSL 3.30 core, whichever the context speaks) is put in front. Returns
// 0 and logs the compiler's message on failure.
GLuint BuildProgram(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody);

// Logs any pending GL error with `where` and returns false; true when there was none.
bool CheckGl(std::string_view where);

// Linear to sRGB-encoded, per channel (the exact piecewise curve).
float LinearToSrgb(float linear);
glm::vec4 LinearToSrgb(glm::vec4 linear);

// The GLSL function `vec3 EncodeSrgb(vec3 linear)`, for fragment shaders.
extern const char* const kSrgbGlsl;

}  // namespace engine::render
