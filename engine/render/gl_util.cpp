/*
 * Turns shader bodies into linked GL programs, drains and logs GL errors, and encodes linear
 * colour to sRGB on the CPU and, as GLSL source, on the GPU. BuildProgram passes both bodies
 * through Compile, which adds the version line, and then links them; either stage reports its
 * message through InfoLog and yields 0 on failure. Building and error checks need a current GL
 * context, while the colour functions are plain arithmetic.
 */
#include "engine/render/gl_util.h"

#include <cmath>
#include <vector>

#include "engine/core/log.h"

namespace engine::render {

namespace {

// Shader bodies must not carry a #version of their own, since it has to come first in the source.
// The ES text also sets a float precision, because ES fragment shaders have no default one.
const char* VersionLine() {
  return epoxy_is_desktop_gl() ? "#version 330 core\n"
                               : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

// The compiler's or linker's message about a shader or program.
template <class GetParameter, class GetLog>
std::string InfoLog(GLuint object, GetParameter getParameter, GetLog getLog) {
  GLint length = 0;
  getParameter(object, GL_INFO_LOG_LENGTH, &length);
  // The reported length includes the terminator. With no log it may be 0, and the one zeroed byte
  // still makes a valid empty string.
  std::vector<char> message(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  getLog(object, length, nullptr, message.data());
  return message.data();
}

GLuint Compile(std::string_view name, GLenum kind, std::string_view body) {
  // The joined copy is also what gives GL a terminated string: a string_view need not end in a
  // null, and the null length array below makes GL read up to one.
  const std::string source = std::string(VersionLine()) + std::string(body);
  const GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    Log::Error("render: the {} {} shader does not compile: {}", name,
               kind == GL_VERTEX_SHADER ? "vertex" : "fragment", InfoLog(shader, glGetShaderiv, glGetShaderInfoLog));
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

GLuint BuildProgram(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody) {
  const GLuint vertex = Compile(name, GL_VERTEX_SHADER, vertexBody);
  const GLuint fragment = Compile(name, GL_FRAGMENT_SHADER, fragmentBody);
  // Both stages have been compiled by now, so one run logs the errors of both.
  if (vertex == 0 || fragment == 0) {
    if (vertex != 0) glDeleteShader(vertex);
    if (fragment != 0) glDeleteShader(fragment);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // An attached shader is only marked for deletion here and goes when the program does.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    Log::Error("render: the {} shaders do not link: {}", name, InfoLog(program, glGetProgramiv, glGetProgramInfoLog));
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

bool CheckGl(std::string_view where) {
  // A fault that repeats every frame is told a few times, not sixty times a second.
  constexpr int kMostReported = 8;
  static int reported = 0;
  bool clean = true;
  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
    clean = false;
    // Past the limit the loop keeps reading, so old errors do not linger and get blamed on a later
    // caller.
    if (reported >= kMostReported) continue;
    Log::Error("render: GL error 0x{:04x} in {}{}", static_cast<unsigned>(error), where,
               ++reported == kMostReported ? " (further GL errors are not reported)" : "");
  }
  return clean;
}

float LinearToSrgb(float linear) {
  if (linear <= 0.0f) return 0.0f;
  if (linear >= 1.0f) return 1.0f;
  // For example 0.002 takes the straight part and gives 0.026, while 0.5 takes the power part and
  // gives about 0.735.
  return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1.0f / 2.4f) - 0.055f;
}

glm::vec4 LinearToSrgb(glm::vec4 linear) {
  return {LinearToSrgb(linear.r), LinearToSrgb(linear.g), LinearToSrgb(linear.b), linear.a};
}

// A fit of the sRGB curve from three square roots (within 0.001 of it over 0..1), much cheaper
// than pow() on a software rasteriser.
const char* const kSrgbGlsl = R"(
vec3 EncodeSrgb(vec3 linear) {
  vec3 c = clamp(linear, 0.0, 1.0);
  vec3 s1 = sqrt(c);
  vec3 s2 = sqrt(s1);
  vec3 s3 = sqrt(s2);
  return clamp(0.662002687 * s1 + 0.684122060 * s2 - 0.323583601 * s3 - 0.0225411470 * c, 0.0, 1.0);
}
)";

}  // namespace engine::render
