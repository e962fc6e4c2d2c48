// A scene view exported as an image file, on the 100,000 triangles of the town at 1,600 x 1,200,
// in the process's processor time (llvmpipe rasterises in the calling thread unless LP_NUM_THREADS
// starts threads of its own, which that time counts too):
//   BM_ExportAgainstRenderAndWrite/0 (BMP), /1 (PNG)  the export's rendering into its 24-bit
//             bitmap and its write through the image-file bridge, beside one rendering of the
//             same view into a pixmap plus GraphicsMagick writing those pixels directly:
//             x_plain, the export's time over the baseline's (goal: 1.5 at most).
#include <benchmark/benchmark.h>

#include <Magick++.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "BenchTown.h"
#include "ImageFileReader.h"
#include "ImageSaveOptions.h"
#include "Q3.h"
#include "elements/D3CustomElements.h"
#include "elements/D4CustomAttributes.h"
#include "model/D3Model.h"
#include "render/D3Scene.h"
#include "window/DUScenePanoramaExport.h"

namespace {

using namespace vlbench;

constexpr SInt32 kExportWidth = 1600, kExportHeight = 1200;

std::int32_t NoScenes(void*) { return 0; }
D3ModelScene* NoScene(void*, std::int32_t) { return nullptr; }

void BM_ExportAgainstRenderAndWrite(benchmark::State& state) {
  setenv("LP_NUM_THREADS", "0", 0);
  Q3Initialize();
  D4RegisterAllCustomAttributes();
  D3RegisterAllCustomElements();
  {
    Town town = MakeTown();
    D3Model model(NoScenes, NoScene, nullptr);
    model.AddObject(std::make_unique<D3Object>(TriMeshOf(town)));
    D3Scene scene(&model, float(kExportWidth) / kExportHeight, 1);
    const bool png = state.range(0) == 1;
    const OSType format = png ? FourCC("PNG ") : FourCC("BMP ");
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/vl-bench-export";
    const ImageSaveOptions options;
    std::vector<unsigned char> pixels(std::size_t(kExportWidth) * kExportHeight * 3);
    TQ3PixmapDrawContextData data{};
    data.drawContextData.clearImageMethod = kQ3ClearMethodWithColor;
    data.drawContextData.clearImageColor = {1, 1, 1, 1};
    data.pixmap = {pixels.data(), kExportWidth, kExportHeight, kExportWidth * 3, 24, kQ3PixelTypeRGB24,
                   kQ3EndianBig, kQ3EndianBig};
    D3Object context(Q3PixmapDrawContext_New(&data));
    vlimage::SetUpImageLibrary();
    TimeAgainstPlain(
        state,
        [&] {
          vlimage::DeviceBitmap bitmap;
          RenderSceneBitmap(scene, kExportWidth, kExportHeight, &bitmap);
          WriteSceneImage(format, path, 24, bitmap, options);
        },
        [&] {
          scene.RenderWithDrawContext(context.Get());
          Magick::Image image(kExportWidth, kExportHeight, "RGB", Magick::CharPixel, pixels.data());
          image.magick(png ? "PNG" : "BMP3");
          image.write(path + "-plain");
        });
    std::remove(path.c_str());
    std::remove((path + "-plain").c_str());
  }
  D3UnregisterAllCustomElements();
  D4UnregisterAllCustomAttributes();
  Q3Exit();
}
BENCHMARK(BM_ExportAgainstRenderAndWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
