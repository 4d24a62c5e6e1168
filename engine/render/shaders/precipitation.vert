// Rain streaks and snowflakes. Each drop's place comes from its seed, the time and its fall
// velocity, wrapped into a box round the camera: the box moves with the camera but the drops are
// at world places, so driving through the rain does not drag the drops along.
layout(location = 0) in vec3 aPos;    // the drop's seed in [0,1)^3
layout(location = 2) in vec2 aUV;     // corner of its quad
layout(location = 3) in vec4 aColor;  // r: brightness, g: phase
uniform mat4 uView;
uniform mat4 uProj;
uniform float uTime;
uniform vec3 uBoxCentre;   // world
uniform float uBoxSize;    // metres along each side
uniform vec3 uFall;        // metres per second
uniform float uStreak;     // seconds of motion in a streak; 0: a round flake
uniform float uDropWidth;  // metres
uniform float uSway;       // metres of side drift (snow)
out vec2 vUV;
out float vBright;
out float vViewDepth;
out vec3 vWorldPos;
out float vEdgeFade;
void main() {
  float phase = aColor.g;
  // Drops differ a little in speed, so they do not fall as one sheet.
  vec3 fall = uFall * (0.85 + 0.3 * phase);
  vec3 origin = uBoxCentre - vec3(uBoxSize * 0.5);
  vec3 p = aPos * uBoxSize + fall * uTime;
  p = origin + mod(p - origin, vec3(uBoxSize));
  if (uSway > 0.0) {
    float t = uTime + phase * 40.0;
    p.x += uSway * sin(t * 1.3);
    p.z += uSway * cos(t * 0.9 + phase * 7.0);
  }
  // Thinner towards the box's sides, so no wall of drops shows where they wrap round.
  vec3 rel = abs(p - uBoxCentre) / (uBoxSize * 0.5);
  vEdgeFade = 1.0 - smoothstep(0.7, 1.0, max(max(rel.x, rel.y), rel.z));
  vec4 head = uView * vec4(p, 1.0);
  vec2 across;
  vec4 pos = head;
  if (uStreak > 0.0) {
    vec4 tail = uView * vec4(p - fall * uStreak, 1.0);
    vec2 d = tail.xy - head.xy;
    vec2 dir = dot(d, d) > 1e-10 ? normalize(d) : vec2(0.0, 1.0);
    across = vec2(-dir.y, dir.x);
    pos = mix(head, tail, aUV.y);
  } else {
    across = vec2(1.0, 0.0);
    pos.y += (aUV.y - 0.5) * uDropWidth;
  }
  // At least about a pixel wide, or far streaks would flicker in and out.
  float w = max(uDropWidth, head.z * 0.0016);
  pos.xy += across * (aUV.x - 0.5) * w;
  vUV = aUV;
  vBright = aColor.r;
  vViewDepth = pos.z;
  vWorldPos = p;
  gl_Position = uProj * pos;
}
