#pragma once
// The passes after the 3D scene, by quality (QualitySettings: antiAlias, bloom): the scene is
// drawn into an off-screen target of the camera's size instead of the screen, then a light glow
// (bright parts, halved, blurred across and down) and FXAA take it onto the screen in one last
// pass. At quality 0 and 1 none of this runs and the scene goes straight to the screen.
// Render folder only (RenderSystem calls it); needs a GL context.
namespace eng::post {

// Whether this frame's scene goes through the passes; when it does, the scene target (colour and
// depth, width x height) is bound for the scene's own drawing.
bool Begin(int width, int height);
// From the scene target onto the screen (framebuffer 0) with the glow and the anti-aliasing.
void Finish();
// The display brightness (0..1) where the glow starts.
inline constexpr float kBloomThreshold = 0.8f;

}  // namespace eng::post
