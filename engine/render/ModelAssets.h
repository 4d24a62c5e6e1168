#pragma once
// Meshes and materials out of glTF models (engine/res/ModelFile.h), by name:
//   "models/Truck#FL_Tyre"    the mesh of node "FL_Tyre", every primitive of it in one mesh
//   "models/Truck#Cab@1"      only primitive 1 of that node's mesh
//   "models/Truck#[12]"       node 12 by its place in the file (nodes without a unique name)
//   "models/Rock1"            the model's only mesh node (an error when it has several)
// Mesh::Load and Material::Load take these names, so a prefab's MeshFilter can draw one node of a
// model on an object of its own ("FL" stays the wheel object and draws the model's tyre).
//
// Until the renderer has a metallic-roughness shader, a model material maps onto today's lit
// shaders: "Standard" (base colour, texture, gloss from the roughness), "Transparent/Diffuse" for
// alpha blend and mask, "Unlit/Color" for emissive parts (lamps); colours, and vertex colours,
// turn from the file's linear values into display ones. The file's other values are kept
// on the material as extra properties (_Metallic, _Roughness, _BumpMap, _MetallicGlossMap,
// _EmissionColor, _Cutoff) for the shader that will read them.
#include <memory>
#include <string>

#include "engine/res/ModelFile.h"

namespace eng {
class Mesh;
class Material;

// Null, with a log line naming the model and the fault, when the file or the node is not there.
std::shared_ptr<Mesh> MeshFromModel(const std::string& ref);
std::shared_ptr<Material> MaterialFromModel(const std::string& ref);
// The mesh of one node (primitive -1: all of them) as an engine mesh, in the node's own space.
std::shared_ptr<Mesh> BuildModelMesh(const res::ModelFile& model, int node, int primitive);

}  // namespace eng
