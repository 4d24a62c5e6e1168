#pragma once
// Meshes and materials out of glTF models (engine/res/ModelFile.h), by name:
//   "models/Truck#FL_Tyre"    the mesh of node "FL_Tyre", every primitive of it in one mesh
//   "models/Truck#Cab@1"      only primitive 1 of that node's mesh
//   "models/Truck#[12]"       node 12 by its place in the file (nodes without a unique name)
//   "models/Rock1"            the model's only mesh node (an error when it has several)
// Mesh::Load and Material::Load take these names, so a prefab's MeshFilter can draw one node of a
// model on an object of its own ("FL" stays the wheel object and draws the model's tyre).
//
// A model material becomes the lit metallic-roughness material ("Standard"; "Transparent/Diffuse"
// for alpha blend): base colour and texture, metallic and roughness with their texture, the normal
// map and its scale, emission, and alpha mask as the cut-out "_Cutoff". The file's colours are
// linear; the base colour and vertex colours are turned into the display values the renderer
// takes for them, the emission stays linear.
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
// Gives `mesh` (node `node`'s, named `ref`) the node's coarser levels, nearest first: a level that
// draws with another material of the model (an impostor) carries it, one that draws nothing has
// a null mesh.
void AddLods(const res::ModelFile& model, int node, const std::string& ref, Mesh& mesh);

}  // namespace eng
