// glTF models: the reader's refusals, the conversion into the engine's left-handed frame, and the
// three ways the game uses a model (a node's mesh and material by name, a whole model in a scene).
// Files are the fuzz seeds and regression inputs, copied into a scratch data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Render.h"
#include "engine/render/ModelAssets.h"
#include "engine/res/ModelFile.h"
#include "engine/res/Resources.h"
#include "engine/res/SceneFile.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps .glb bytes as they are. A path that cannot be opened gives an empty string
// rather than an error.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ModelTest : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    Engine::Reset();
    // The seed and the test's name together keep the scratch folders of different tests, and of
    // runs with different seeds, apart.
    dir = fs::temp_directory_path() / ("truck-model-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                       "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "models");
    fs::create_directories(dir / "textures/models");
    // The seed path is relative, so the tests have to be started from the folder that holds fuzz/
    // and tests/.
    for (const char* f : {"quad.gltf", "quad.glb"}) fs::copy_file("fuzz/seeds/model/" + std::string(f), dir / "models" / f);
    Resources::SetDataDir(dir.string());
    // Each test loads the same names, such as "models/quad", from a folder of its own. Entries
    // kept from another test would stand for files that are gone, so all three caches are emptied
    // here and again in TearDown.
    Mesh::ClearCache();
    Material::ClearCache();
    res::ClearModelCache();
    TakeLogLines();
  }
  void TearDown() override {
    Mesh::ClearCache();
    Material::ClearCache();
    res::ClearModelCache();
    fs::remove_all(dir);
  }
};

TEST_F(ModelTest, DamagedFilesAreRefusedWithFileAndReason) {
  struct Case {
    const char* input;
    // Text the error must contain. An empty one is found in any string, so for those inputs only
    // the prefix and length checks below say something.
    const char* reason;
  } cases[] = {
      {"truncated_glb", ""},
      {"glb_chunk_length_past_end", ""},
      {"missing_buffer_file.gltf", "no_such.bin"},
      {"buffer_outside_data.gltf", "outside the data folder"},
      {"index_out_of_range.gltf", "index 9 is out of range (4 vertices)"},
      {"absurd_count.gltf", "absurd count"},
      {"view_past_buffer.gltf", "reaches past its buffer"},
      {"node_cycle.gltf", "is its own ancestor"},
      {"sparse_accessor.gltf", "sparse accessors are not read"},
      {"image_outside_textures.gltf", "is not a PNG under the data folder's textures/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::string error;
    // The name passed in is not the input's real one: it only has to come back at the head of the
    // error, which shows the reader reports the name it was given.
    auto m = res::ReadModel(Read(fs::path("tests/fuzz_regressions/model") / c.input), "models/bad.gltf", error);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(error.rfind("models/bad.gltf: ", 0), 0u) << error;
    // More than four characters must follow the prefix, so an error that names the file but gives
    // no reason fails even where the case lists none.
    EXPECT_GT(error.size(), std::string("models/bad.gltf: ").size() + 4) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST_F(ModelTest, TextAndBinaryFilesReadIntoTheLeftHandedFrame) {
  for (const char* path : {"models/quad"}) {
    std::string error;
    auto m = res::LoadModel(path, error);  // .glb first: the binary twin
    ASSERT_NE(m, nullptr) << error;
    std::string error2;
    auto text = res::ReadModel(Read(dir / "models/quad.gltf"), "models/quad.gltf", error2);
    ASSERT_NE(text, nullptr) << error2;
    // Both readings go through the same checks. The cast gives the two pointers one type, which
    // the braced list needs to be deduced.
    for (const res::ModelFile* f : {m.get(), static_cast<const res::ModelFile*>(text.get())}) {
      ASSERT_EQ(f->nodes.size(), 2u);
      ASSERT_EQ(f->roots, std::vector<int>{0});
      EXPECT_EQ(f->nodes[1].parent, 0);
      EXPECT_EQ(f->FindNode("Quad"), 1);
      // Mirrored X: the translation's x and the rotation's y and z change sign.
      EXPECT_FLOAT_EQ(f->nodes[0].translation.x, -1.f);
      EXPECT_FLOAT_EQ(f->nodes[0].translation.z, 3.f);
      // A quarter turn about y has sin 45 degrees = 0.7071 here; the mirror makes it negative.
      EXPECT_NEAR(f->nodes[1].rotation.y, -0.7071068f, 1e-6f);
      const res::ModelPrimitive& p = f->meshes[0].primitives[0];
      ASSERT_EQ(p.positions.size(), 4u);
      // X is mirrored in the vertices as well as in the nodes: the first two corners come out at 1
      // and -1.
      EXPECT_FLOAT_EQ(p.positions[0].x, 1.f);
      EXPECT_FLOAT_EQ(p.positions[1].x, -1.f);
      // A mirror turns the winding round, so the last two corners of each triangle are swapped: 0
      // 1 2 becomes 0 2 1, and 0 2 3 becomes 0 3 2.
      EXPECT_EQ(p.indices, (std::vector<uint32_t>{0, 2, 1, 0, 3, 2}));  // the file's 0 1 2, 0 2 3
      EXPECT_FLOAT_EQ(p.uv0[0].y, 1.f);
      EXPECT_FLOAT_EQ(p.colors[1].g, 1.f);
      const res::ModelMaterial& mat = f->materials[0];
      EXPECT_EQ(mat.alphaMode, res::AlphaMode::Mask);
      EXPECT_FLOAT_EQ(mat.alphaCutoff, 0.4f);
      EXPECT_TRUE(mat.doubleSided);
      EXPECT_FLOAT_EQ(mat.roughness, 0.6f);
      EXPECT_EQ(f->TriangleCount(), 2u);
    }
  }
}

// The file's counter-clockwise front faces must come out as the engine's front faces: normals
// the engine works out from the winding agree with the file's own.
TEST_F(ModelTest, WindingStaysFrontFacingAfterTheMirror) {
  auto mesh = Mesh::Load("models/quad#Quad");
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->vertexCount(), 4);
  const Vec3 fileNormal = mesh->normals()[0];
  // The normals are worked out on a copy, so the loaded mesh, which the cache may share, keeps the
  // file's own.
  Mesh copy(*mesh);
  copy.RecalculateNormals();
  // Both are unit vectors on a flat quad: a matching winding gives a dot product near 1, a
  // reversed one near -1.
  EXPECT_GT(Vec3::Dot(copy.normals()[0], fileNormal), 0.99f);
}

TEST_F(ModelTest, NodeMeshAndMaterialByName) {
  auto mesh = Mesh::Load("models/quad#Quad");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->triangles().size(), 6u);
  EXPECT_EQ(Mesh::Load("models/quad")->vertexCount(), 4);  // the only mesh node
  // A node can also be given by a number in brackets; node 1 is the Quad.
  EXPECT_NE(Mesh::Load("models/quad#[1]"), nullptr);
  auto mat = Material::Load("models/quad#Quad");
  ASSERT_NE(mat, nullptr);
  EXPECT_EQ(mat->shader()->name(), "Standard");  // alpha mask: the lit material's cut-out
  EXPECT_FLOAT_EQ(mat->GetFloat("_Cutoff"), 0.4f);
  EXPECT_FLOAT_EQ(mat->GetFloat("_Roughness"), 0.6f);
  // Empties the log, so the lines collected below come from the three refused loads alone.
  TakeLogLines();
  EXPECT_EQ(Mesh::Load("models/quad#Nope"), nullptr);
  EXPECT_EQ(Mesh::Load("models/quad#Root"), nullptr);  // a node without a mesh
  EXPECT_EQ(Mesh::Load("models/none#Quad"), nullptr);
  auto lines = TakeLogLines();
  // Joined into one text because the checks ask only that each reason was logged, not in which
  // line or order.
  std::string all;
  for (auto& l : lines) all += l + "\n";
  EXPECT_NE(all.find("no node \"Nope\""), std::string::npos) << all;
  EXPECT_NE(all.find("has no mesh"), std::string::npos) << all;
  EXPECT_NE(all.find("models/none"), std::string::npos) << all;
}

TEST_F(ModelTest, SceneObjectPlacesTheWholeModel) {
  std::vector<std::string> errors;
  auto scene = res::BuildSceneFromText(
      R"({"name": "T", "objects": [{"name": "Thing", "position": [10, 0, 0], "model": "models/quad"}]})", "t.json",
      errors);
  ASSERT_NE(scene, nullptr);
  // The message is evaluated only when the check fails, which is when errors[0] exists.
  ASSERT_TRUE(errors.empty()) << errors[0];
  GameObject* thing = scene->roots()[0];
  // The model's nodes hang below the scene object with their own names and nesting, so the path
  // starts at the file's root node and not at "Thing".
  Transform* quad = thing->transform()->Find("Root/Quad");
  ASSERT_NE(quad, nullptr);
  auto* filter = quad->gameObject()->GetComponent<MeshFilter>();
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(filter->mesh, nullptr);
  EXPECT_EQ(filter->mesh->vertexCount(), 4);
  EXPECT_NE(quad->gameObject()->GetComponent<MeshRenderer>(), nullptr);
  // The object stands at x = 10 and the root node's mirrored translation adds -1, which gives 9.
  EXPECT_NEAR(quad->position().x, 9.f, 1e-5f);
  EXPECT_NEAR(quad->position().y, 2.f, 1e-5f);

  errors.clear();
  scene = res::BuildSceneFromText(R"({"name": "T", "objects": [{"name": "Thing", "model": "models/none"}]})", "t.json", errors);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("models/none"), std::string::npos) << errors[0];
}

// Levels of detail from a node's extras (docs/ENGINE.md): the list as read, the placed model
// leaving the coarser levels out, and lists that cannot be followed refused with the reason.
TEST_F(ModelTest, LevelsOfDetailFromTheNodeExtras) {
  const std::string quad = Read(dir / "models/quad.gltf");
  // Returns the quad's text with an extras entry put in right after the root node's name. The
  // searched text must match the seed file to the space: if it is not found, replace throws
  // std::out_of_range.
  auto withRootExtras = [&](const std::string& extras) {
    std::string text = quad;
    const std::string at = "\"name\": \"Root\",";
    text.replace(text.find(at), at.size(), at + " \"extras\": " + extras + ",");
    return text;
  };
  std::string error;
  auto m = res::ReadModel(withRootExtras(R"({"lods": [{"node": "Quad", "from": 30}, {"node": "", "from": 70}]})"),
                          "models/lod.gltf", error);
  ASSERT_NE(m, nullptr) << error;
  ASSERT_EQ(m->nodes[0].lods.size(), 2u);
  // The name is resolved to a node index, here 1 for "Quad". An empty name becomes -1, the level
  // at which nothing is drawn.
  EXPECT_EQ(m->nodes[0].lods[0].node, 1);
  EXPECT_FLOAT_EQ(m->nodes[0].lods[0].from, 30.f);
  EXPECT_EQ(m->nodes[0].lods[1].node, -1);
  // The link back from a level to the node it stands in for; -1 marks a node that is nobody's
  // level.
  EXPECT_EQ(m->nodes[1].lodOf, 0);
  EXPECT_EQ(m->nodes[0].lodOf, -1);

  fs::path file = dir / "models/lod.gltf";
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before the scene loads it.
  std::ofstream(file) << withRootExtras(R"({"lods": [{"node": "Quad", "from": 30}]})");
  std::vector<std::string> errors;
  auto scene = res::BuildSceneFromText(R"({"name": "T", "objects": [{"name": "Thing", "model": "models/lod"}]})",
                                       "t.json", errors);
  ASSERT_NE(scene, nullptr);
  ASSERT_TRUE(errors.empty()) << errors[0];
  EXPECT_NE(scene->roots()[0]->transform()->Find("Root"), nullptr);
  // The Quad is now a coarser level of Root, so it gets no object of its own; otherwise it would
  // be drawn on top of the node it replaces.
  EXPECT_EQ(scene->roots()[0]->transform()->Find("Root/Quad"), nullptr);

  // Distances must rise strictly from zero, which is why 20 after 30 and a first distance of -1
  // are refused with the same words.
  struct Case {
    const char* extras;
    const char* reason;
  } bad[] = {
      {R"({"lods": {"node": "Quad"}})", "extras.lods is not a list"},
      {R"({"lods": [{"node": "Nope", "from": 30}]})", "no node named 'Nope'"},
      {R"({"lods": [{"node": "Quad"}]})", "needs a node name and a distance"},
      {R"({"lods": [{"node": "Quad", "from": 30}, {"node": "", "from": 20}]})", "is not past the one before"},
      {R"({"lods": [{"node": "Quad", "from": -1}]})", "is not past the one before"},
      {R"({"lods": [{"node": "Root", "from": 5}]})", "the node itself"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.extras);
    error.clear();
    EXPECT_EQ(res::ReadModel(withRootExtras(c.extras), "models/lod.gltf", error), nullptr);
    // The extras sit on the root, so the error has to point at node 0, the owner of the list, and
    // not at the node a level names.
    EXPECT_NE(error.find("node 0: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// The game's own trees (tools/gen-models): each level of detail is coarser than the one before,
// the impostor is a handful of cards, and past it the trunk draws nothing.
TEST(ModelData, TreesGetCoarserWithDistance) {
  // These tests do without the fixture: they read the real data folder, relative to the working
  // directory, and clear the caches themselves.
  Resources::SetDataDir("data");
  res::ClearModelCache();
  // Adds up the triangles over all primitives of the node's mesh. A node of -1 or one without a
  // mesh counts as 0.
  auto triangles = [](const res::ModelFile& m, int node) {
    size_t n = 0;
    if (node >= 0 && m.nodes[static_cast<size_t>(node)].mesh >= 0)
      for (const auto& p : m.meshes[static_cast<size_t>(m.nodes[static_cast<size_t>(node)].mesh)].primitives)
        n += p.indices.size() / 3;
    return n;
  };
  for (const char* kind : {"models/Spruce", "models/Birch", "models/Broadleaf"}) {
    SCOPED_TRACE(kind);
    std::string error;
    auto m = res::LoadModel(kind, error);
    ASSERT_NE(m, nullptr) << error;
    const res::ModelNode& crown = m->nodes[static_cast<size_t>(m->FindNode("Crown"))];
    const res::ModelNode& trunk = m->nodes[static_cast<size_t>(m->FindNode("Trunk"))];
    ASSERT_EQ(crown.lods.size(), 2u);
    ASSERT_EQ(trunk.lods.size(), 2u);
    // Starts at the full crown's count and moves down the list, so each level is compared with the
    // one just before it and not only with the full mesh.
    size_t last = triangles(*m, m->FindNode("Crown"));
    for (const auto& lod : crown.lods) {
      // A crown level may not be the empty one (-1), and the index has to be valid before it is
      // used below.
      ASSERT_GE(lod.node, 0);
      EXPECT_LT(triangles(*m, lod.node), last) << m->nodes[static_cast<size_t>(lod.node)].name;
      last = triangles(*m, lod.node);
    }
    EXPECT_LE(last, 16u);  // the impostor
    EXPECT_EQ(m->nodes[static_cast<size_t>(crown.lods[1].node)].name, "Crown_Impostor");
    EXPECT_LT(triangles(*m, trunk.lods[0].node), triangles(*m, m->FindNode("Trunk")));
    EXPECT_EQ(trunk.lods[1].node, -1);
    EXPECT_FLOAT_EQ(trunk.lods[1].from, crown.lods[1].from);  // the picture takes over both at once
    // From the last crown level to its mesh, and from there to the material of the first
    // primitive: the one with the baked picture.
    const auto& mat = m->materials[static_cast<size_t>(
        m->meshes[static_cast<size_t>(m->nodes[static_cast<size_t>(crown.lods[1].node)].mesh)].primitives[0].material)];
    EXPECT_EQ(mat.alphaMode, res::AlphaMode::Mask);
    EXPECT_NE(mat.baseColorTexture.find("impostor_"), std::string::npos) << mat.baseColorTexture;
    // As the renderer draws them: the coarse level from 30 m; from 70 m the crown is the impostor
    // with its picture and the trunk draws nothing, so no crown floats without its trunk.
    auto crownMesh = Mesh::Load(std::string(kind) + "#Crown"), trunkMesh = Mesh::Load(std::string(kind) + "#Trunk");
    auto leaves = Material::Load(std::string(kind) + "#Crown"), bark = Material::Load(std::string(kind) + "#Trunk");
    auto impostor = Material::Load(std::string(kind) + "#Crown_Impostor");
    ASSERT_TRUE(crownMesh && trunkMesh && leaves && bark && impostor);
    ASSERT_EQ(crownMesh->lods.size(), 2u);
    ASSERT_EQ(trunkMesh->lods.size(), 2u);
    EXPECT_EQ(crownMesh->lods[0].material, nullptr) << "the coarse crown keeps the leaves";
    EXPECT_EQ(crownMesh->lods[1].material, impostor) << "the impostor brings its picture";
    // Asks for the level without a renderer: the object stands at the given distance along z,
    // scaled evenly, and is seen from the origin.
    auto drawn = [](const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& mat, float distance, float scale = 1.f) {
      return RenderSystem::LevelOf(nullptr, mesh.get(), mat.get(), Mat4::TRS({0, 0, distance}, Quat{}, Vec3::one() * scale),
                                   Vec3::zero());
    };
    // With levels from 30 and 70 m, distances of 10, 40 and 100 fall into each range once. The
    // distance is divided by the scale, so 100 m at scale 2 counts as 50 and picks the first
    // coarse level again.
    struct Case { float distance, scale; const Mesh* crown; const Mesh* trunk; } cases[] = {
        {10, 1, crownMesh.get(), trunkMesh.get()},
        {40, 1, crownMesh->lods[0].mesh.get(), trunkMesh->lods[0].mesh.get()},
        {100, 1, crownMesh->lods[1].mesh.get(), nullptr},
        {100, 2, crownMesh->lods[0].mesh.get(), trunkMesh->lods[0].mesh.get()},  // a tree twice as big: 50 m of it
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.distance << " m at scale " << c.scale);
      EXPECT_EQ(drawn(crownMesh, leaves, c.distance, c.scale).mesh, c.crown);
      EXPECT_EQ(drawn(trunkMesh, bark, c.distance, c.scale).mesh, c.trunk);
    }
    // The first coarse level has no material of its own, so the one passed in comes back.
    EXPECT_EQ(drawn(crownMesh, leaves, 40).material, leaves.get());
    EXPECT_EQ(drawn(crownMesh, leaves, 100).material, impostor.get()) << "a renderer-less draw takes the picture's own";
    EXPECT_LT(crownMesh->lods[1].mesh->triangles().size(), crownMesh->lods[0].mesh->triangles().size());
  }
  Mesh::ClearCache();
  res::ClearModelCache();
}

// A far tree on a renderer draws its impostor with the tree's material carrying the picture: the
// copies of one tree share that material (one instanced draw), and a tree under snow (its own
// "Snow" material) keeps its snow on the picture.
TEST(ModelData, FarTreesDrawThePictureOnTheirOwnMaterial) {
  Engine::Reset();
  Resources::SetDataDir("data");
  res::ClearModelCache();
  auto leaves = Material::Load("models/Spruce#Crown"), impostor = Material::Load("models/Spruce#Crown_Impostor");
  ASSERT_TRUE(leaves && impostor);
  // Builds a crown at distance z along the axis. Only the material differs between the trees; the
  // mesh comes from the same name each time.
  auto tree = [&](float z, std::shared_ptr<Material> mat) {
    GameObject* go = GameObject::Create("Crown");
    go->transform()->SetPosition({0, 0, z});
    go->AddComponent<MeshFilter>()->mesh = Mesh::Load("models/Spruce#Crown");
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(std::move(mat));
    return r;
  };
  // Asks as the renderer would for this object, with the eye at the origin, so a tree's z is its
  // distance.
  auto at = [](MeshRenderer* r) {
    return RenderSystem::LevelOf(r, r->mesh(), r->sharedMaterial().get(), r->worldMatrix(), Vec3::zero());
  };
  // One tree nearer than the first level at 30 m and two past the impostor's 70 m. The far two
  // stand at different distances to show that the shared material does not depend on it.
  MeshRenderer *near = tree(10, leaves), *far1 = tree(90, leaves), *far2 = tree(120, leaves);
  // Made by hand with the leaves' texture, as a tree under snow would have it; its shader and its
  // snow amount must survive the switch to the impostor.
  auto snow = std::make_shared<Material>(Shader::Find("Snow"));
  snow->SetTexture("_MainTex", leaves->mainTexture());
  snow->SetFloat("_Cutoff", 0.5f);
  snow->SetFloat("_SnowAmount", 12.f);
  MeshRenderer* snowed = tree(100, snow);

  EXPECT_EQ(at(near).mesh, near->mesh());
  EXPECT_EQ(at(near).material, leaves.get());
  // Compared by address below: the far copies can be drawn together only if they are given the
  // very same material object.
  const RenderSystem::Drawn a = at(far1), b = at(far2), c = at(snowed);
  ASSERT_TRUE(a.mesh && a.material);
  EXPECT_EQ(a.mesh, far1->mesh()->lods[1].mesh.get());
  EXPECT_EQ(a.material->mainTexture(), impostor->mainTexture()) << "the baked picture";
  // Without this the check above would also pass if leaves and impostor happened to share one
  // texture.
  EXPECT_NE(a.material->mainTexture(), leaves->mainTexture());
  EXPECT_FLOAT_EQ(a.material->GetFloat("_Cutoff"), 0.5f);
  // Only the picture is exchanged; the shader stays that of the tree's own material.
  EXPECT_EQ(a.material->shader(), leaves->shader());
  EXPECT_EQ(b.material, a.material) << "one material for every far copy: they still draw as one";
  EXPECT_EQ(leaves->mainTexture(), Material::Load("models/Spruce#Crown")->mainTexture()) << "the tree's own is untouched";
  ASSERT_TRUE(c.material);
  EXPECT_EQ(c.material->shader(), Shader::Find("Snow"));
  EXPECT_FLOAT_EQ(c.material->GetFloat("_SnowAmount"), 12.f);
  EXPECT_EQ(c.material->mainTexture(), impostor->mainTexture());
  // The snow grows: the picture follows.
  snow->SetFloat("_SnowAmount", 20.f);
  // The far material was already made for this tree above, so a copy taken once and kept would
  // still say 12. Changes to the tree's material have to reach it.
  EXPECT_FLOAT_EQ(at(snowed).material->GetFloat("_SnowAmount"), 20.f);
  // There is no TearDown here, so the objects and all three caches are cleared by hand before the
  // next test.
  Engine::Reset();
  Mesh::ClearCache();
  Material::ClearCache();
  res::ClearModelCache();
}

}  // namespace
