/*
 * Builds the cameras, lights, scenes and models that the model tests work on. A model reaches its
 * scenes through the callbacks CountScenes and GetScene, whose context is a list that NewModel
 * makes and SceneLists keeps. AddScene puts a new scene on the list of its model, and only then
 * can the model find it. Each test scene has a view of its own, from which it fetches the lights
 * and camera whenever it needs them.
 */
#include "ModelTestSupport.h"

#include "model/D3MovieSequence.h"

namespace modeltest {

std::vector<std::string>& Messages() { return vltest::DebugMessagesKept::Messages(); }

namespace {

TQ3LightData LightData() { return {kQ3True, 1.0f, {1, 1, 1}}; }

std::int32_t CountScenes(void* context) {
  return std::int32_t(static_cast<std::vector<TestScene*>*>(context)->size());
}

D3ModelScene* GetScene(void* context, std::int32_t index) {
  return (*static_cast<std::vector<TestScene*>*>(context))[std::size_t(index)];
}

// The scenes of each model, by model.
std::vector<std::pair<D3Model*, std::unique_ptr<std::vector<TestScene*>>>>& SceneLists() {
  // Each list sits behind a unique_ptr because its model holds the bare address: the outer vector
  // may grow and move its entries, but the lists stay put.
  static std::vector<std::pair<D3Model*, std::unique_ptr<std::vector<TestScene*>>>> lists;
  return lists;
}

}  // namespace

Obj Camera(float x) {
  TQ3ViewPlaneCameraData data{};
  // Location and point of interest share x, so a different x slides the camera sideways and it
  // keeps looking along negative z.
  data.cameraData.placement = {{x, 1, 2}, {x, 1, 0}, {0, 1, 0}};
  data.cameraData.range = {1, 10000};
  data.cameraData.viewPort = {{-1, 1}, 2, 2};
  data.viewPlane = 1;
  data.halfWidthAtViewPlane = data.halfHeightAtViewPlane = 1;
  return Obj(Q3ViewPlaneCamera_New(&data));
}

void ChangeFrame(D3MovieSequence& movie, std::int32_t index, const std::function<void(D3KeyFrame&)>& change) {
  // The change is made on a copy and stored through SetFrameAt, which is what tells the movie's
  // listener. A bad index throws here, before the change runs.
  D3KeyFrame copy = movie.FrameAt(index);
  change(copy);
  movie.SetFrameAt(index, copy);
}

Obj LightGroup(std::initializer_list<TQ3Object> lights) {
  Obj group(Q3LightGroup_New());
  for (TQ3Object light : lights) Q3Group_AddObject(group, light);
  return group;
}

Obj PointLight(TQ3Point3D location) {
  TQ3PointLightData data{LightData(), kQ3False, kQ3AttenuationTypeNone, location};
  return Obj(Q3PointLight_New(&data));
}

Obj SpotLight(TQ3Point3D location) {
  TQ3SpotLightData data{LightData(), kQ3False, kQ3AttenuationTypeNone, location, {0, -1, 0}, 0.5f, 0.7f,
                        kQ3FallOffTypeNone};
  return Obj(Q3SpotLight_New(&data));
}

Obj AmbientLight() {
  const TQ3LightData data = LightData();
  return Obj(Q3AmbientLight_New(&data));
}

// ---- Test scene ----

TestScene::TestScene(D3Model* model) : model(model), view(Q3View_New()) {
  Obj camera = Camera(0);
  Q3View_SetCamera(view, camera);
  Obj ambient = AmbientLight();
  Obj lights = LightGroup({ambient.get()});
  Q3View_SetLightGroup(view, lights);
  // Comes last because it fetches the light group from the view, which must have one by then.
  AddModelLights();
}

// As the rendering scene makes them: the model's lights shared, the scene's own duplicated.
TQ3ViewHintsObject TestScene::MakeViewHints() {
  TQ3ViewHintsObject viewHints = Q3ViewHints_New(view);
  Obj lights, camera;
  Q3View_GetLightGroup(view, lights.out());
  Obj copy(model->CopyLightGroup(lights));
  Q3ViewHints_SetLightGroup(viewHints, copy);
  Q3View_GetCamera(view, camera.out());
  // The hints get a camera of their own, so later changes to the view's camera do not reach them.
  Obj duplicate(Q3Object_Duplicate(camera));
  Q3ViewHints_SetCamera(viewHints, duplicate);
  return viewHints;
}

void TestScene::SetViewNumber(std::int16_t number) {
  numbers.push_back(number);
  Obj lights, camera;
  Q3View_GetLightGroup(view, lights.out());
  Q3View_GetCamera(view, camera.out());
  D3SetViewNumber(lights, number);
  D3SetViewNumber(camera, number);
}

void TestScene::AddModelLights() {
  Obj lights;
  Q3View_GetLightGroup(view, lights.out());
  model->AddModelLightsTo(lights);
}

void TestScene::RemoveModelLights() {
  Obj lights;
  Q3View_GetLightGroup(view, lights.out());
  model->RemoveModelLightsFrom(lights);
}

TQ3Uns32 TestScene::LightCount() const {
  Obj lights;
  Q3View_GetLightGroup(view, lights.out());
  return q3test::CountOf(lights);
}

// ---- Fixture ----

void ModelFixture::SetUp() {
  Elements::SetUp();
  D3MovieSequenceClass::Register();
  messagesKept_.emplace();
}

void ModelFixture::TearDown() {
  messagesKept_.reset();
  // Scenes go before models because each points to its model, and models before the lists they
  // were given as context.
  scenes.clear();
  models.clear();
  SceneLists().clear();
  D3MovieSequenceClass::Unregister();
  Elements::TearDown();
}

D3Model& ModelFixture::NewModel() {
  auto list = std::make_unique<std::vector<TestScene*>>();
  models.push_back(std::make_unique<D3Model>(CountScenes, GetScene, list.get()));
  SceneLists().emplace_back(models.back().get(), std::move(list));
  return *models.back();
}

TestScene& ModelFixture::AddScene(D3Model& model) {
  scenes.push_back(std::make_unique<TestScene>(&model));
  for (auto& [owner, list] : SceneLists())
    if (owner == &model) list->push_back(scenes.back().get());
  return *scenes.back();
}

void ModelFixture::StoreViews(D3Model& model, std::initializer_list<int> ids) {
  TestScene* scene = nullptr;
  // The search runs to the end, so the scene added last for this model is used.
  for (auto& s : scenes)
    if (s->model == &model) scene = s.get();
  if (!scene) scene = &AddScene(model);
  for (int id : ids) model.StoreViewHints(*scene, std::int16_t(id), nullptr);
}

}  // namespace modeltest
