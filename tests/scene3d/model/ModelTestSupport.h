// A scene model with test scenes: the scene library started with the program's elements and
// attributes, and scenes that keep a view with a camera and a light group as the rendering
// scene does, counted in what the model asks of them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../elements/ElementTestSupport.h"
#include "DebugMessages.h"
#include "model/D3Model.h"

namespace modeltest {

using q3test::Obj;

// A view-plane camera at (x, 1, 2) looking along -z.
Obj Camera(float x);
// A light group holding the lights given (references taken).
Obj LightGroup(std::initializer_list<TQ3Object> lights);
Obj PointLight(TQ3Point3D location);
Obj SpotLight(TQ3Point3D location);
Obj AmbientLight();
// The movie's frame at the index changed as a user's edit changes it: a copy changed, put back.
void ChangeFrame(D3MovieSequence& movie, std::int32_t index, const std::function<void(D3KeyFrame&)>& change);

class TestScene : public D3ModelScene {
 public:
  explicit TestScene(D3Model* model);
  TQ3ViewHintsObject MakeViewHints() override;
  void SetViewNumber(std::int16_t number) override;
  void AddModelLights() override;
  void RemoveModelLights() override;
  void ForgetViewHints() override { ++forgotten; }

  // The lights of the view's light group.
  TQ3Uns32 LightCount() const;

  D3Model* model;
  Obj view;
  std::vector<std::int16_t> numbers;
  int forgotten = 0;
};

// The programmer messages shown since the test began.
std::vector<std::string>& Messages();

// Models whose scenes are `scenes`, the movie group class registered.
class ModelFixture : public elementtest::Elements {
 protected:
  void SetUp() override;
  void TearDown() override;
  D3Model& NewModel();
  TestScene& AddScene(D3Model& model);
  // Stores saved views with these IDs through the first scene (made when there is none).
  void StoreViews(D3Model& model, std::initializer_list<int> ids);

  std::vector<std::unique_ptr<D3Model>> models;
  std::vector<std::unique_ptr<TestScene>> scenes;

 private:
  std::optional<vltest::DebugMessagesKept> messagesKept_;
};

}  // namespace modeltest
