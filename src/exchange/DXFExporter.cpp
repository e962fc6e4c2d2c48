#include "DXFExporter.h"

#include "Drawing.h"
#include "DrawingTables.h"
#include "EntityLists.h"
#include "NewDrawing.h"

DXFExporter::DXFExporter() {
  OpenToolkit();
  drawing = toolkit::NewDrawing(nullptr);
  if (!drawing) FailConstruction();
  toolkit::LinetypeRecord firstLinetype{};
  toolkit::RewindLinetypes(drawing);
  if (toolkit::GetNextLinetype(drawing, &firstLinetype)) linetype = firstLinetype.handle;
  toolkit::Handle block{};
  if (toolkit::FindBlockHeaderByName(drawing, "*MODEL_SPACE", &block)) {
    modelSpace = toolkit::GetBlockEntityList(drawing, block);
    const toolkit::i32 count = toolkit::CountBlockEntities(drawing, block);
    entityCount = count > 0 ? std::uint32_t(count) : 0;
  }
  if (!modelSpace) FailConstruction();
  toolkit::RewindLayers(drawing);
  if (toolkit::GetNextLayer(drawing, layerRecord)) currentLayer = layerRecord->handle;
}
