// The material set: ids, lookups, changes, the use check, the "Textures" folder and the
// document's material block.
#include "D3TMaterialList.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>

#include "CMenuManager.h"
#include "DETException.h"
#include "FileOps.h"
#include "FilePaths.h"
#include "FoldedString.h"
#include "Folders.h"
#include "TextLines.h"

// Keeps materials in a keyed array that several lists can share by reference count, while the
// current id, changed mark, header text and folder date belong to the single list. Lookups turn an
// id into a 1-based position, 0 for absent, and read the material there. New materials from a
// preference reading, the folder scan or a document's block enter through AddMaterial, which hands
// them to the array. The use check keeps its marks in the materials themselves, so before a purge
// they must cover the uses of each list sharing the set.
D3TMaterialList* gCurrentMaterials = nullptr;

namespace {

constexpr OSType kPictureType = FourCC("PICT");
constexpr const char* kTexturesFolderName = "Textures";

// The slots the set grows by while a file or the default set is read.
constexpr SInt16 kReadingBlockSize = 4096;

// Materials are created with new and deleted by their set.
using MaterialOwner = std::unique_ptr<D3TMaterial>;

}  // namespace

// ---- Life ----

D3TMaterialList::D3TMaterialList() : materials(new D3TMaterialArray) { SetCurrentMaterial(0); }

D3TMaterialList::D3TMaterialList(const D3TMaterialList& source)
    : CCollaborator(), currentMaterial(source.currentMaterial), changed(source.changed), materials(source.materials) {
  TakeFileBookkeeping(source);
  // Counted last: if an earlier step raises, the destructor does not run for this half-built list,
  // and the count is still right.
  ++materials->references;
}

void D3TMaterialList::TakeFileBookkeeping(const D3TMaterialList& source) {
  FSSpec spec;
  source.prefFile.GetFSSpec(&spec);
  prefFile.SpecifyFSSpec(&spec);
  // The path is made only when the source has one, since WritePrefFile takes an empty path as the
  // sign to call OpenPrefFile first.
  if (!source.prefFile.GetPath().empty()) prefFile.MakePath();
  headerText = source.headerText;
  texturesFolder = source.texturesFolder;
  texturesFolderDate = source.texturesFolderDate;
  // Texture pictures are looked for in the folder the set knows.
  if (texturesFolder != 0) materials->texturesFolder = texturesFolder;
}

D3TMaterialList::~D3TMaterialList() {
  if (gCurrentMaterials == this) gCurrentMaterials = nullptr;
  // With two lists the count falls from 2 to 1 and the set stays for the other; at 0 the materials
  // go first, then the array holding their pointers.
  if (--materials->references > 0) return;
  for (long i = materials->GetNumItems(); i >= 1; --i) delete materials->MaterialAt(i);
  delete materials;
}

void D3TMaterialList::UpdateMenus() {
  if (gMenuManager) gMenuManager->EnableCommand(cmdMaterialDialog);
}

void D3TMaterialList::MarkChangedAndEnable() {
  changed = true;
  UpdateMenus();
}

// ---- Lookups ----

Boolean D3TMaterialList::GetMaterial(SInt32 id, D3TMaterial** material) const {
  const long index = materials->IndexOfKey(id);
  if (index == 0) return false;
  *material = materials->MaterialAt(index);
  return true;
}

Boolean D3TMaterialList::IsSpotLight(SInt32 id) const {
  D3TMaterial* material = nullptr;
  // For an unknown id the pointer stays null, and the && stops before it is dereferenced.
  // IsPointLight and IsLight rest on the same order.
  return GetMaterial(id, &material) && material->IsSpotLight();
}

Boolean D3TMaterialList::IsPointLight(SInt32 id) const {
  D3TMaterial* material = nullptr;
  return GetMaterial(id, &material) && material->IsPointLight();
}

Boolean D3TMaterialList::IsLight(SInt32 id) const {
  D3TMaterial* material = nullptr;
  return GetMaterial(id, &material) && material->IsLight();
}

// By index rather than with the set's cursor, so that a search may run inside a walk.
template <class Match>
Boolean D3TMaterialList::FindFirst(Match match, D3TMaterial** material, SInt32* id) const {
  for (long i = 1; i <= materials->GetNumItems(); ++i) {
    D3TMaterial* candidate = materials->MaterialAt(i);
    if (!match(candidate)) continue;
    if (material) *material = candidate;
    if (id) *id = materials->KeyAt(i);
    return true;
  }
  return false;
}

Boolean D3TMaterialList::FindByName(ConstStringPtr text, D3TMaterial** material, SInt32* id) const {
  return FindFirst([text](const D3TMaterial* m) { return m->HasName(text); }, material, id);
}

Boolean D3TMaterialList::FindByPictureFile(ConstStringPtr text, D3TMaterial** material, SInt32* id) const {
  return FindFirst([text](const D3TMaterial* m) { return m->HasPictureFile(text); }, material, id);
}

D3TMaterial* D3TMaterialList::GetMaterialAt(long index) const {
  return index >= 1 && index <= materials->GetNumItems() ? materials->MaterialAt(index) : nullptr;
}

SInt32 D3TMaterialList::GetMaterialId(long index) const {
  return index >= 1 && index <= materials->GetNumItems() ? materials->KeyAt(index) : 0;
}

long D3TMaterialList::HasMaterial(SInt32 id) const { return id == 0 ? 0 : materials->IndexOfKey(id); }

// The end of the walk is told by an id of 0, so the id pointer is required here, unlike in
// FindFirst, and a material kept under id 0 would end the walk early.
Boolean D3TMaterialList::GetFirstMaterial(D3TMaterial** material, SInt32* id) {
  void* item = nullptr;
  materials->First(&item, id);
  if (*id == 0) return false;
  *material = static_cast<D3TMaterial*>(item);
  return true;
}

Boolean D3TMaterialList::GetNextMaterial(D3TMaterial** material, SInt32* id) {
  void* item = nullptr;
  materials->Next(&item, id);
  if (*id == 0) return false;
  *material = static_cast<D3TMaterial*>(item);
  return true;
}

void D3TMaterialList::SetCurrentMaterial(SInt32 id) {
  currentMaterial = id;
  MarkChangedAndEnable();
}

// ---- Changes ----

void D3TMaterialList::AddMaterial(SInt32 id, D3TMaterial* material) {
  // Takes hold before the null check and the append, so that a raise from either deletes the
  // material. The id is used as given: callers pass one from NewMaterialId or one they have found
  // to be above 0.
  MaterialOwner owned(material);
  ThrowIfNil(material);
  materials->Append(&material, id);
  // Released only once the array holds the pointer. The owner is the array, not this list, because
  // the array can outlive the list that added the material.
  owned.release()->owner = materials;
  changed = true;
}

void D3TMaterialList::AddOrReplace(D3TMaterial* material, Boolean replace) {
  MaterialOwner owned(material);
  ThrowIfNil(material);
  D3TMaterial* existing = nullptr;
  if (readingIndex) {
    // A replacement keeps the name but for case, and so its key.
    std::string key = PortFoldedString(material->GetName());
    const auto found = readingIndex->find(key);
    if (found == readingIndex->end()) {
      AddMaterial(NewMaterialId(), owned.release());
      readingIndex->emplace(std::move(key), material);
      return;
    }
    existing = found->second;
  } else if (!FindByName(material->GetName(), &existing, nullptr)) {
    AddMaterial(NewMaterialId(), owned.release());
    return;
  }
  // The contents are copied into the existing object, so its place in the set and pointers to it,
  // those in the reading index included, stay valid.
  if (replace) {
    *existing = *material;
    changed = true;
  }
}

D3TMaterialList::ReadingScope::ReadingScope(D3TMaterialList* list)
    : list_(list), blockSize_(list->materials->GetBlockSize()) {
  // The first of each name in set order, as FindByName would find it.
  for (long i = 1; i <= list->materials->GetNumItems(); ++i) {
    D3TMaterial* material = list->materials->MaterialAt(i);
    // An entry already there is left alone by emplace, so walking upwards keeps the first of two
    // materials with equal folded names.
    index_.emplace(PortFoldedString(material->GetName()), material);
  }
  // Until the scope ends AddOrReplace asks the index alone: a material added, removed or renamed
  // by another way would go unnoticed.
  list->readingIndex = &index_;
  list->materials->SetBlockSize(std::max<SInt16>(blockSize_, kReadingBlockSize));
}

D3TMaterialList::ReadingScope::~ReadingScope() {
  // The index is a member of this scope and goes with it, so the list must let go of it. The
  // pointer becomes null, not an earlier index, so scopes on one list must not nest.
  list_->readingIndex = nullptr;
  list_->materials->SetBlockSize(blockSize_);
}

void D3TMaterialList::ScanTexturesFolder() {
  if (texturesFolder == 0) return;
  FSSpec prefSpec;
  prefFile.GetFSSpec(&prefSpec);
  // The picture files the set names, folded as the platform compares them: one look each rather
  // than a search of the set for every entry of the folder.
  std::unordered_set<std::string> named;
  for (long i = 1; i <= materials->GetNumItems(); ++i)
    named.insert(PortFoldedString(materials->MaterialAt(i)->GetPictureFile()));
  // Entries are asked for by number until the call fails, normally past the last one; 32767 is the
  // largest number the 16-bit index can carry.
  for (int index = 1; index <= 32767; ++index) {
    Str63 entryName;
    CatalogInfo info;
    info.name = entryName;
    info.vRefNum = vlfiles::kVolumeRef;
    info.dirID = texturesFolder;
    info.index = SInt16(index);
    if (PortFileParamCall(&info, false) != noErr) break;
    if ((info.attributes & kFolderAttribute) || info.fileType != kPictureType) continue;
    // A name with a control character (a line break above all) could not be written in either
    // text form and read back.
    const std::string name = PStrToStd(entryName);
    // The cast matters where char is signed: byte 0xE9 would be -23, below 0x20, and an accented
    // name would be skipped as if it held a control character.
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) continue;
    if (PStrEqual(entryName, prefSpec.name) || named.count(PortFoldedString(entryName))) continue;
    AddMaterial(NewMaterialId(), new D3TMaterial(this, D3TMaterial::kTiledTexture, entryName));
    // Noted at once, so that a second entry whose name folds to the same text gets no material of
    // its own.
    named.insert(PortFoldedString(entryName));
  }
}

void D3TMaterialList::ResetTextureFailures() {
  for (long i = materials->GetNumItems(); i >= 1; --i) {
    D3TMaterial* material = materials->MaterialAt(i);
    material->textureFailures = 0;
    if (!material->textureShader) material->textureTried = 0;
  }
}

// ---- The use check ----

void D3TMaterialList::ClearUsedFlags() {
  for (long i = materials->GetNumItems(); i >= 1; --i) materials->MaterialAt(i)->inUse = 0;
}

void D3TMaterialList::MarkMaterial(SInt32 id) {
  D3TMaterial* material = nullptr;
  if (id != 0 && GetMaterial(id, &material)) material->inUse = 1;
}

long D3TMaterialList::CountUnusedMaterials() const {
  long unused = 0;
  for (long i = 1; i <= materials->GetNumItems(); ++i)
    if (!materials->MaterialAt(i)->inUse) ++unused;
  return unused;
}

void D3TMaterialList::RemoveUnusedMaterials() {
  // Runs from the end so that a deletion cannot move an item still to be visited: with 5 items,
  // removing the 4th shifts only the 5th, and the walk goes on at the 3rd.
  for (long i = materials->GetNumItems(); i >= 1; --i) {
    D3TMaterial* material = materials->MaterialAt(i);
    if (material->inUse) continue;
    // Ids are given again once no larger one is left: the current material must not come to
    // name a material made later.
    if (materials->KeyAt(i) == currentMaterial) currentMaterial = 0;
    materials->DeleteItem(i);
    delete material;
    changed = true;
  }
  // Sent once, after the last deletion, so that dependents see the finished set; it goes out even
  // when nothing was removed.
  materials->NotifyDependents(kMaterialsRemoved, nullptr);
  MarkChangedAndEnable();
}

// ---- The "Textures" folder ----

std::string D3TMaterialList::TexturesFolderPath() {
  const std::string config = vlfiles::ConfigDir(false);
  return config.empty() ? std::string() : config + "/" + kTexturesFolderName;
}

UInt32 D3TMaterialList::GetTexturesFolderDate() const {
  const std::string folder = TexturesFolderPath();
  if (folder.empty()) return 0;
  CatalogInfo info;
  info.vRefNum = vlfiles::kVolumeRef;
  info.dirID = vlfiles::FolderIdForPath(folder);
  // As in the classic File Manager, a negative index asks about the directory itself rather than
  // an entry in it.
  info.index = -1;
  // A plain file at that path counts as no folder. OpenPrefFile takes the 0 as the sign that the
  // folder must be made.
  if (PortFileParamCall(&info, false) != noErr || !(info.attributes & kFolderAttribute)) return 0;
  return info.modDate;
}

// ---- The document's material block ----

void D3TMaterialList::WriteMaterials(std::FILE* file) const {
  vltext::CheckPrint(std::fprintf(file, "\nnumMaterials: %d\n", int(materials->GetNumItems() + 1)),
                     kDEErrorErrorWritingFile);
  vltext::CheckPrint(std::fprintf(file, "\nMaterial: %s\n%d\n", "none", 0), kDEErrorErrorWritingFile);
  vltext::CheckStream(file, kDEErrorErrorWritingFile);
  for (long i = 1; i <= materials->GetNumItems(); ++i) materials->MaterialAt(i)->WriteText(file, materials->KeyAt(i));
}

Boolean D3TMaterialList::ReadMaterialRecord(std::istream& in, char delimiter) {
  MaterialOwner material(new D3TMaterial(this, D3TMaterial::kProperties, Str255("")));
  SInt32 id = 0;
  material->ReadText(in, &id, delimiter);
  // The id starts at 0, so a record that never sets it is refused too. On refusal the owner
  // deletes the material and the set is untouched.
  if (in.fail() || id <= 0) return false;
  AddMaterial(id, material.release());
  return true;
}

void D3TMaterialList::SubmitMaterials(TQ3ViewObject view) {
  // Walks by index, so the set's one cursor and a walk in progress are left alone.
  for (long i = 1; i <= materials->GetNumItems(); ++i) materials->MaterialAt(i)->Submit(view);
}
