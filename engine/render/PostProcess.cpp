#include "engine/render/PostProcess.h"

#include <epoxy/gl.h>

#include "engine/core/Log.h"
#include "engine/render/GLBackend.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Window.h"

namespace eng::post {

namespace {

// A colour texture with its framebuffer; depth only on the scene target.
struct Target {
  GLuint fbo = 0, color = 0, depth = 0;
  int w = 0, h = 0;
};

struct State {
  uint32_t contextGen = 0;
  Target scene, glowA, glowB;  // the glow at half size, blurred back and forth between A and B
  bool failed = false;         // a target could not be made: straight to the screen from then on
  bool active = false;         // between Begin and Finish
  bool bloom = false, antiAlias = false;
};
State g;

constexpr float kBlurSpread = 1.5f;
constexpr float kBloomStrength = 0.45f;

void Free(Target& t) {
  if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
  if (t.color) glDeleteTextures(1, &t.color);
  if (t.depth) glDeleteTextures(1, &t.depth);
  t = Target{};
}

bool Make(Target& t, int w, int h, bool depth) {
  if (t.fbo && t.w == w && t.h == h) return true;
  Free(t);
  glGenFramebuffers(1, &t.fbo);
  glGenTextures(1, &t.color);
  glBindTexture(GL_TEXTURE_2D, t.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
  if (depth) {
    // A texture, not a renderbuffer: the last pass copies it to the screen's depth, so what is
    // drawn after the scene (world-space UI) is still hidden behind it.
    glGenTextures(1, &t.depth);
    glBindTexture(GL_TEXTURE_2D, t.depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
  }
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    Debug::LogError("renderer: the ", w, "x", h, " target after the scene cannot be made; no anti-aliasing or bloom");
    Free(t);
    return false;
  }
  t.w = w;
  t.h = h;
  return true;
}

void SetSource(GLuint program, const char* name, int unit, GLuint texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  glUniform1i(glGetUniformLocation(program, name), unit);
}

// One pass of the glow: `program` reads `from` and writes all of `to`.
void GlowPass(GLuint program, const Target& from, const Target& to) {
  glBindFramebuffer(GL_FRAMEBUFFER, to.fbo);
  glViewport(0, 0, to.w, to.h);
  SetSource(program, "uSource", 0, from.color);
  glUniform2f(glGetUniformLocation(program, "uTexel"), 1.f / static_cast<float>(from.w), 1.f / static_cast<float>(from.h));
  gl::DrawFullScreen();
}

}  // namespace

bool Begin(int width, int height) {
  g.active = false;
  const QualityLevel& q = QualitySettings::current();
  if ((!q.antiAlias && !q.bloom) || width <= 0 || height <= 0) return false;
  if (g.contextGen != Window::contextGeneration()) {  // names from a context that is gone
    g = State{};
    g.contextGen = Window::contextGeneration();
  }
  if (g.failed) return false;
  if (!Make(g.scene, width, height, true)) {
    g.failed = true;
    return false;
  }
  g.bloom = q.bloom;
  g.antiAlias = q.antiAlias;
  if (g.bloom && (!Make(g.glowA, (width + 1) / 2, (height + 1) / 2, false) || !Make(g.glowB, g.glowA.w, g.glowA.h, false)))
    g.bloom = false;  // said once by Make; the anti-aliasing still runs
  glBindFramebuffer(GL_FRAMEBUFFER, g.scene.fbo);
  g.active = true;
  return true;
}

void Finish() {
  if (!g.active) return;
  g.active = false;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  if (g.bloom) {
    GLuint bright = gl::PostProgram("post/bright");
    glUniform1f(glGetUniformLocation(bright, "uThreshold"), kBloomThreshold);
    GlowPass(bright, g.scene, g.glowA);
    GLuint blur = gl::PostProgram("post/blur");
    // Taps a texel and a half apart: a wider glow for the same lookups, still smooth after the
    // linear filter.
    glUniform2f(glGetUniformLocation(blur, "uDirection"), kBlurSpread / static_cast<float>(g.glowA.w), 0.f);
    GlowPass(blur, g.glowA, g.glowB);
    glUniform2f(glGetUniformLocation(blur, "uDirection"), 0.f, kBlurSpread / static_cast<float>(g.glowA.h));
    GlowPass(blur, g.glowB, g.glowA);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, g.scene.w, g.scene.h);
  GLuint composite = gl::PostProgram("post/composite");
  SetSource(composite, "uSource", 0, g.scene.color);
  SetSource(composite, "uBloom", 1, g.bloom ? g.glowA.color : g.scene.color);
  SetSource(composite, "uDepth", 2, g.scene.depth);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);  // the scene's depth, copied as it is
  glDepthMask(GL_TRUE);
  glUniform2f(glGetUniformLocation(composite, "uTexel"), 1.f / static_cast<float>(g.scene.w), 1.f / static_cast<float>(g.scene.h));
  glUniform1f(glGetUniformLocation(composite, "uBloomStrength"), g.bloom ? kBloomStrength : 0.f);
  glUniform1i(glGetUniformLocation(composite, "uAntiAlias"), g.antiAlias ? 1 : 0);
  gl::DrawFullScreen();
  glDepthFunc(GL_LEQUAL);
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace eng::post
