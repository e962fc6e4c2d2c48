// The shadow plug-in's tests: the scene library started with the translation's attributes, the
// plug-in file's resources in the chain, and scene models built by hand: boxes and sheets as
// meshes, polylines, groups, each with the material name that gives it its role.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "AlertSink.h"
#include "AppResources.h"
#include "D3Object.h"
#include "Q3.h"
#include "Resources.h"
#include "elements/D4CustomAttributes.h"
#include "model/D3Model.h"

namespace shadowtest {

class ShadowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Q3Initialize(), kQ3Success);
    D4RegisterAllCustomAttributes();
    vlres::ResetResourceChain();
    vlres::InstallApplicationResources();
    vlalert::ClearLog();
    if (WithPluginResources()) ASSERT_NE(PortOpenResFilePath(VL_PLUGIN_DIR "/Umbrascope", kResPermRead), -1);
    model = std::make_unique<D3Model>(nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    model.reset();
    D4UnregisterAllCustomAttributes();
    Q3Exit();
    vlres::ResetResourceChain();
    vlalert::ClearLog();
  }
  // False in fixtures that run without string lists 7002 to 7008.
  virtual bool WithPluginResources() const { return true; }

 public:
  // Gives the shape the material name (in the set of its Material element, as the translation does).
  static void Name(TQ3Object shape, const char* material) {
    TQ3SetObject materialSet = Q3Set_New();
    TQ3Object text = Q3CString_New(material);
    Q3Set_Add(materialSet, D4AttributeType(kD4MaterialName), &text);
    Q3Object_Dispose(text);
    TQ3SetObject set = nullptr;
    Q3Shape_GetSet(shape, &set);
    if (!set) set = Q3Set_New();
    Q3Set_Add(set, D4AttributeType(kD4Material), &materialSet);
    Q3Shape_SetSet(shape, set);
    Q3Object_Dispose(set);
    Q3Object_Dispose(materialSet);
  }
  // A mesh of the faces (each a list of model points, counter-clockwise seen from outside).
  static TQ3GeometryObject Mesh(const std::vector<std::vector<TQ3Point3D>>& faces) {
    TQ3GeometryObject mesh = Q3Mesh_New();
    for (const std::vector<TQ3Point3D>& face : faces) {
      std::vector<TQ3MeshVertex> vertices;
      for (const TQ3Point3D& p : face) {
        const TQ3Vertex3D v{p, nullptr};
        vertices.push_back(Q3Mesh_VertexNew(mesh, &v));
      }
      Q3Mesh_FaceNew(mesh, TQ3Uns32(vertices.size()), vertices.data(), nullptr);
    }
    return mesh;
  }
  // A box of the model (second axis up) from (x0, y0, z0) to (x1, y1, z1).
  static TQ3GeometryObject Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    const TQ3Point3D p[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1},
                             {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}};
    return Mesh({{p[0], p[1], p[2], p[3]},    // bottom, facing down
                 {p[4], p[7], p[6], p[5]},    // top, facing up
                 {p[0], p[4], p[5], p[1]},    // z0 side
                 {p[1], p[5], p[6], p[2]},    // x1 side
                 {p[2], p[6], p[7], p[3]},    // z1 side
                 {p[3], p[7], p[4], p[0]}});  // x0 side
  }
  static TQ3GeometryObject Polyline(std::initializer_list<TQ3Point3D> points) {
    std::vector<TQ3Vertex3D> vertices;
    for (const TQ3Point3D& p : points) vertices.push_back(TQ3Vertex3D{p, nullptr});
    TQ3PolyLineData data{TQ3Uns32(vertices.size()), vertices.data(), nullptr, nullptr};
    return Q3PolyLine_New(&data);
  }
  // A group as the translation makes a native group: object type 2 in its own set.
  static TQ3GroupObject Group(std::initializer_list<TQ3Object> members) {
    TQ3GroupObject group = Q3OrderedDisplayGroup_New();
    TQ3SetObject set = Q3Set_New();
    const TQ3Uns32 type = 2;
    Q3Set_Add(set, D4AttributeType(kD4ObjectType), &type);
    Q3Shape_SetSet(group, set);
    Q3Object_Dispose(set);
    for (TQ3Object member : members) {
      Q3Group_AddObject(group, member);
      Q3Object_Dispose(member);
    }
    return group;
  }
  // Adds the object (its reference taken over) to the model, named when a material is given.
  TQ3Object Add(TQ3Object object, const char* material = nullptr) {
    if (material) Name(object, material);
    model->AddObject(std::make_unique<D3Object>(object));
    return object;
  }
  static TQ3Object Named(TQ3Object object, const char* material) {
    Name(object, material);
    return object;
  }

 protected:
  std::unique_ptr<D3Model> model;
};

}  // namespace shadowtest
