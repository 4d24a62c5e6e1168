// Bow waves and wakes on the water (engine/render/WaterWakes.h), shared by the water's vertex
// stage (which raises the surface) and its fragment stage (which bends the normal and adds the
// foam). Each wake is measured in its own frame on the surface: `a` metres ahead along its
// travel, `s` metres to its side.
uniform int uWakeCount;
uniform vec4 uWakePoint[8];   // xyz: where it cuts the surface (m); w: half its width (m)
uniform vec4 uWakeMotion[8];  // xy: direction of travel over (x, z), unit; z: strength 0..1

// The water piled up ahead of a wake: a crescent that hugs its front and sweeps back at the
// sides, higher, wider and pushed further ahead the stronger the wake. Metres.
float BowHeight(float a, float s, float r, float k) {
  float front = r + 0.15 + 0.35 * k - 0.5 * s * s / (r + 0.4);
  float along = (a - front) / (0.22 + 0.3 * k);
  float across = s / (r + 0.5 + 0.9 * k);
  // Behind the crescent the wave runs out along the sides, not across the wake's own track.
  return 0.16 * k * exp(-along * along - across * across * across * across);
}

// x: how far the surface stands raised at world point q (m); y: foam there, before its texture.
vec2 Wake(vec2 q) {
  vec2 sum = vec2(0.0);
  for (int i = 0; i < 8; ++i) {
    if (i >= uWakeCount) break;
    vec2 rel = q - uWakePoint[i].xz;
    if (dot(rel, rel) > 400.0) continue;  // 20 m: far past the longest trail
    vec2 dir = uWakeMotion[i].xy;
    float k = uWakeMotion[i].z, r = uWakePoint[i].w;
    float a = dot(rel, dir), s = dot(rel, vec2(-dir.y, dir.x));
    float bow = BowHeight(a, s, r, k);
    // Two arms of broken water spread from the sides and fade behind it: the faster, the longer.
    float behind = max(-a, 0.0);
    float arm = (abs(s) - r - 0.05 - behind * 0.36) / (0.1 + 0.035 * behind);
    float trail = k * exp(-arm * arm) * exp(-behind / (0.8 + 2.2 * k)) * smoothstep(r + 0.3, 0.0, a);
    // Churned water right round what cuts the surface.
    float ring = length(vec2(a * 0.8, s)) - r;
    float churn = k * exp(-ring * ring / 0.06);
    sum.x += bow - 0.03 * trail;
    // Foam does not pile up where the wakes of a truck's wheels overlap: the most of any wins.
    sum.y = max(sum.y, bow / 0.16 * 1.1 + trail * 0.9 + churn * 0.8);
  }
  return sum;
}
