// Library start and end, errors, the class registry, objects and references.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

#include "Memory.h"
#include "internal/Classes.h"
#include "internal/Core.h"
#include "internal/LiveTable.h"
#include "internal/Metafile.h"

namespace q3d {
namespace {

// ---------------------------------------------------------------------------
// Errors, warnings and notices.
template <class Code, class Method>
struct Channel {
  // May be null: codes are then still gathered, and wait for Take.
  Method method = nullptr;
  TQ3Int32 reference = 0;
  Code first = Code(0);
  Code last = Code(0);

  // Keeps the oldest and the newest code since the last Take. Posting 5 and then 9 leaves first at
  // 5 and last at 9, and the handler is called each time with both. A handler that returns
  // normally does not use the codes up.
  void Post(Code code) {
    if (first == Code(0)) first = code;
    last = code;
    if (!method) return;
    try {
      method(first, last, reference);
    } catch (...) {
      // A handler that throws takes the report with it: the next one starts afresh.
      first = last = Code(0);
      // Passed on, so the exception reaches whoever posted the code.
      throw;
    }
  }
  // Returns the newest code, gives the oldest through firstOut if that is not null, and clears
  // both. After posts of 5 and 9 it returns 9 with 5 in firstOut; a second call gives 0 for both.
  Code Take(Code* firstOut) {
    if (firstOut) *firstOut = first;
    Code result = last;
    first = last = Code(0);
    return result;
  }
};

Channel<TQ3Error, TQ3ErrorMethod> gErrors;
std::string gErrorReason;  // of the last error posted
Channel<TQ3Warning, TQ3WarningMethod> gWarnings;
Channel<TQ3Notice, TQ3NoticeMethod> gNotices;

// ---------------------------------------------------------------------------
// Registry.
struct Registry {
  // Owns the classes; the maps, the parent and child links and the handles given to callers are
  // plain pointers into it. Each class has its own allocation, so its address holds when the
  // vector grows.
  std::vector<std::unique_ptr<ClassInfo>> classes;
  std::unordered_map<TQ3ObjectType, ClassInfo*> byType;
  std::unordered_map<std::string, ClassInfo*> byName;
  // Names read by an element class when met among a set's elements (Q3XElementClass_ReadNameInSets).
  std::unordered_map<std::string, ClassInfo*> setMemberNames;
  // Indexed by attribute type, for FindElementClass. An entry stays null until AddAttributeClass
  // fills it.
  ClassInfo* builtinAttributes[kQ3AttributeTypeNumTypes] = {};
  // Counts down with each custom class, and a number is not handed out again after its class is
  // unregistered.
  TQ3ObjectType nextCustomType = -1;
};

// Null before the first Q3Initialize. It can outlast the last Q3Exit when objects are still alive,
// so its presence alone does not mean the library is open.
std::unique_ptr<Registry> gRegistry;
// Calls of Q3Initialize not yet matched by Q3Exit.
int gInitCount = 0;
// The address of each living object, entered by the base constructor and removed by the base
// destructor.
LiveTable gLive;
// Objects found live lately, each in a slot chosen by its address: calls name a few objects over
// and over, and asking the set of every live object costs a hash lookup and a cache miss or two.
// An object leaves its slot when it dies.
constexpr std::size_t kLiveSlots = 64;
const OpaqueTQ3Object* gLiveSeen[kLiveSlots] = {};
// Drops the low four bits, then wraps to the table. Address 0x1230 gives 0x123, which is 291, and
// so slot 35; 0x1630 lands in slot 35 too. Two such objects merely push each other out, and the
// one missing is found again through gLive.
std::size_t LiveSlot(const OpaqueTQ3Object* object) { return (std::uintptr_t(object) >> 4) % kLiveSlots; }

// Every method type a metahandler may answer; asked once while registering.
constexpr TQ3XMethodType kMethodTypes[] = {
    kQ3XMethodTypeObjectNew,         kQ3XMethodTypeObjectDelete,        kQ3XMethodTypeObjectDuplicate,
    kQ3XMethodTypeObjectRead,        kQ3XMethodTypeObjectReadData,      kQ3XMethodTypeObjectTraverse,
    kQ3XMethodTypeObjectTraverseData, kQ3XMethodTypeObjectWrite,        kQ3XMethodTypeObjectSubmitRender,
    kQ3XMethodTypeElementCopyAdd,    kQ3XMethodTypeElementCopyReplace,  kQ3XMethodTypeElementCopyGet,
    kQ3XMethodTypeElementCopyDuplicate, kQ3XMethodTypeElementDelete,   kQ3XMethodTypeAttributeInherit,
    kQ3XMethodTypeAttributeCopyInherit};

// Takes ownership and enters the class in both maps and in its parent's list of children. A clash
// of type or name ends the program, so callers taking names from outside must test them first, as
// RegisterCustom does.
ClassInfo* Register(std::unique_ptr<ClassInfo> info) {
  ClassInfo* cls = info.get();
  // Names and types identify classes in files: each stands for one class.
  if (gRegistry->byType.count(cls->type) || gRegistry->byName.count(cls->name)) std::abort();
  gRegistry->byType[cls->type] = cls;
  gRegistry->byName[cls->name] = cls;
  if (cls->parent) cls->parent->children.push_back(cls);
  // Moving the pointer does not move the class, so cls stays valid for the return.
  gRegistry->classes.push_back(std::move(info));
  return cls;
}

// Takes the class out of every table and destroys it. The lookups go first because their keys are
// read from the class; the last statement frees it, and cls must not be used after that.
void Unlink(ClassInfo* cls) {
  gRegistry->byType.erase(cls->type);
  gRegistry->byName.erase(cls->name);
  // Several file names may lead to the same class, so the whole map is searched by value.
  std::erase_if(gRegistry->setMemberNames, [cls](const auto& entry) { return entry.second == cls; });
  if (cls->parent) {
    auto& kids = cls->parent->children;
    kids.erase(std::remove(kids.begin(), kids.end(), cls), kids.end());
  }
  auto& all = gRegistry->classes;
  all.erase(std::remove_if(all.begin(), all.end(), [cls](const auto& p) { return p.get() == cls; }), all.end());
}

// Looks through the whole subtree, because instances counts just the objects whose own class is
// this one, not those of classes below it.
bool InUse(const ClassInfo* cls) {
  if (cls->instances > 0) return true;
  for (const ClassInfo* child : cls->children)
    if (InUse(child)) return true;
  return false;
}

// A registered class: its name must be new; the metahandler answers now.
ClassInfo* RegisterCustom(ClassInfo* parent, const char* name, TQ3XMetaHandler metaHandler) {
  // The registry may still exist after the last Q3Exit, so the test is for an open library, not
  // just for a registry.
  if (!LibraryOpen()) {
    PostError(kQ3ErrorNotInitialized);
    return nullptr;
  }
  // The length limit leaves room for the closing zero when Q3ObjectHierarchy_GetStringFromType
  // copies the name into a fixed-size string.
  if (!name || !*name || std::strlen(name) >= kQ3StringMaximumLength) {
    PostError(kQ3ErrorInvalidObjectName);
    return nullptr;
  }
  // Tested here because Register would abort on a name already taken.
  if (gRegistry->byName.count(name)) {
    PostError(kQ3ErrorInvalidObjectName);
    return nullptr;
  }
  auto info = std::make_unique<ClassInfo>();
  // The first custom class gets -1, the next -2, and so on.
  info->type = gRegistry->nextCustomType--;
  info->name = name;
  info->parent = parent;
  info->custom = true;
  // The metahandler itself is not kept. A method it answers with null gets no entry, and Method
  // later reports it as null.
  if (metaHandler) {
    for (TQ3XMethodType m : kMethodTypes) {
      TQ3XFunctionPointer f = metaHandler(m);
      if (f) info->methods[m] = f;
    }
  }
  return Register(std::move(info));
}

}  // namespace

// Clears the text of an earlier error first, so that it is not taken for the reason of this one.
void PostError(TQ3Error error) {
  gErrorReason.clear();
  gErrors.Post(error);
}
// The reason is stored before posting, so a handler can already read it with Q3Error_GetReason.
void PostError(TQ3Error error, std::string reason) {
  gErrorReason = std::move(reason);
  gErrors.Post(error);
}
void PostWarning(TQ3Warning warning) { gWarnings.Post(warning); }
void PostNotice(TQ3Notice notice) { gNotices.Post(notice); }

// ---------------------------------------------------------------------------
// Classes.
TQ3XFunctionPointer ClassInfo::Method(TQ3XMethodType t) const {
  // Looks in this class's own table; methods of a parent class are not searched.
  auto it = methods.find(t);
  return it == methods.end() ? nullptr : it->second;
}

// Walks from the class itself up to the root, so a class counts as its own type.
bool ClassInfo::IsA(TQ3ObjectType t) const {
  for (const ClassInfo* c = this; c; c = c->parent)
    if (c->type == t) return true;
  return false;
}

// Finds the class on the way up that sits directly under base. For UnknownText and base Shared,
// the walk passes UnknownText, Unknown and Shape before it meets Shared, so the answer is Shape.
// Null if this class is base itself or does not descend from it.
const ClassInfo* ClassInfo::Below(TQ3ObjectType base) const {
  const ClassInfo* below = nullptr;
  for (const ClassInfo* c = this; c; c = c->parent) {
    if (c->type == base) return below;
    below = c;
  }
  return nullptr;
}

// Both parts matter: the count alone tells whether callers hold the library open, since a registry
// kept for living objects remains at count 0.
bool LibraryOpen() { return gInitCount > 0 && gRegistry; }

// Asks for a registry rather than an open library, so lookups go on working while living objects
// keep the registry after the last Q3Exit.
ClassInfo* FindClass(TQ3ObjectType type) {
  if (!gRegistry) return nullptr;
  auto it = gRegistry->byType.find(type);
  return it == gRegistry->byType.end() ? nullptr : it->second;
}

ClassInfo* FindClassByName(std::string_view name) {
  if (!gRegistry) return nullptr;
  auto it = gRegistry->byName.find(std::string(name));
  return it == gRegistry->byName.end() ? nullptr : it->second;
}

// Searches the extra names given through Q3XElementClass_ReadNameInSets, not the class names.
ClassInfo* FindSetMemberClass(std::string_view name) {
  if (!gRegistry) return nullptr;
  auto it = gRegistry->setMemberNames.find(std::string(name));
  return it == gRegistry->setMemberNames.end() ? nullptr : it->second;
}

// An exact match wins. Failing that, the classes are tried in the order of registration, so the
// earliest of several names differing just in case is returned.
ClassInfo* FindClassByNameNoCase(std::string_view name) {
  if (ClassInfo* cls = FindClassByName(name)) return cls;
  if (!gRegistry) return nullptr;
  // std::tolower needs a value in the unsigned char range; a plain char may be negative.
  auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
  // Lengths are compared first, which keeps std::equal from running past the end of the class
  // name.
  for (const auto& c : gRegistry->classes)
    if (c->name.size() == name.size() &&
        std::equal(name.begin(), name.end(), c->name.begin(), [&](char a, char b) { return lower(a) == lower(b); }))
      return c.get();
  return nullptr;
}

// Types from 1 up to kQ3AttributeTypeNumTypes - 1 are read as built-in attribute numbers and index
// the table directly. Others go through the type map, and a class found there counts only if it is
// marked as an element.
ClassInfo* FindElementClass(TQ3ElementType type) {
  if (!gRegistry) return nullptr;
  if (type > 0 && type < kQ3AttributeTypeNumTypes) return gRegistry->builtinAttributes[type];
  ClassInfo* cls = FindClass(type);
  return cls && cls->element ? cls : nullptr;
}

// A parentType of 0 makes a class without a parent. Otherwise the parent must already be
// registered, as it is resolved here and not later. A null create means objects are made by the
// nearest ancestor that has a factory.
ClassInfo* AddClass(TQ3ObjectType parentType, TQ3ObjectType type, const char* name, Factory create, ReadFn read,
                    bool drawable) {
  auto info = std::make_unique<ClassInfo>();
  info->type = type;
  info->name = name;
  info->parent = parentType ? FindClass(parentType) : nullptr;
  info->create = create;
  info->read = read;
  info->drawable = drawable;
  return Register(std::move(info));
}

// Such a class has two numbers: type is its key in the registry, attributeType its index in
// builtinAttributes, which must therefore be below kQ3AttributeTypeNumTypes.
ClassInfo* AddAttributeClass(TQ3AttributeType attributeType, TQ3ObjectType type, const char* name, TQ3Uns32 size,
                             const AttributeIO* io) {
  ClassInfo* cls = AddClass(kQ3ElementTypeAttribute, type, name, nullptr, nullptr, false);
  cls->element = cls->attribute = true;
  cls->attributeType = attributeType;
  cls->elementSize = size;
  cls->attributeIO = io;
  gRegistry->builtinAttributes[attributeType] = cls;
  return cls;
}

Ref NewObject(TQ3ObjectType type) {
  if (!LibraryOpen()) {
    PostError(kQ3ErrorNotInitialized);
    return Ref();
  }
  // An unknown type arrives as a null class, for which NewInstance posts the error.
  return NewInstance(FindClass(type));
}

// Makes an object through the nearest class, from cls upwards, that has a factory. That factory is
// handed cls and not its owner, so the object carries the class that was asked for. A null cls
// ends in the invalid class error.
Ref NewInstance(ClassInfo* cls, const void* parameters) {
  const ClassInfo* maker = cls;
  while (maker && !maker->create) maker = maker->parent;
  if (!maker) {
    PostError(kQ3ErrorInvalidObjectClass);
    return Ref();
  }
  // Every object is memory of the porting layer's kind: it runs out with the rest of it, so
  // that the layer's failure hook reaches the library's constructors too.
  if (PortAllocationRefused()) {
    PostError(kQ3ErrorOutOfMemory);
    return Ref();
  }
  Ref object(maker->create(cls));
  // The private block must exist before the class's own New method runs, because that method is
  // given a pointer to it.
  if (cls->custom && cls->instanceSize > 0) {
    object->privateData = NewElementStorage(cls->instanceSize);
  }
  if (auto make = cls->MethodAs<TQ3XObjectNewMethod>(kQ3XMethodTypeObjectNew)) {
    // On failure the Ref going out of scope releases the object, so the class's Delete method also
    // runs for an object whose New method failed.
    if (make(object.get(), object->PrivateData(), parameters) != kQ3Success) {
      PostError(kQ3ErrorRegistrationFailed);
      return Ref();
    }
  }
  return object;
}

// ---------------------------------------------------------------------------
// References.
Ref& Ref::operator=(Ref&& other) noexcept {
  // Without this test, moving a Ref onto itself would release its object and leave it empty.
  if (this != &other) {
    reset(other.object_);
    other.object_ = nullptr;
  }
  return *this;
}

Ref::~Ref() { Release(object_); }

// Takes over the caller's reference without counting it. The new pointer is in place before the
// old object is released, because that release can run class code and destructors, which must not
// find the old pointer here.
void Ref::reset(TQ3Object adopt) {
  TQ3Object old = object_;
  object_ = adopt;
  Release(old);
}

// Adds a reference for the new Ref to own, where reset merely takes one over. Null gives an empty
// Ref.
Ref Ref::Share(TQ3Object object) {
  if (object) ++object->refCount;
  return Ref(object);
}

void Release(TQ3Object object) {
  if (!object) return;
  // An object that is not shared has a single owner and goes at once, its count untouched. For a
  // shared one, a count of 2 drops to 1 and the object stays; a count of 1 drops to 0 and it is
  // deleted.
  if (object->IsShared() && --object->refCount > 0) return;
  // Runs before the delete, while the object and its private data are still whole. Exceptions are
  // held back because ~Ref calls this function, and one leaving a destructor would end the
  // program.
  if (auto drop = object->cls->MethodAs<TQ3XObjectDeleteMethod>(kQ3XMethodTypeObjectDelete)) {
    try {
      drop(object, object->PrivateData());
    } catch (...) {
      // Deleting goes on whatever the class's own clean-up did.
    }
  }
  delete object;
}

// While a duplicate is being made, the copies of the shared objects it holds. A shared object
// met again (a member several groups hold) gives the same copy, so the copy keeps the sharing and
// the work stays that of the objects there are, not of the paths to them, which can double with
// every level of groups.
static std::unordered_map<TQ3Object, Ref>* gCopies = nullptr;

// Copies an object through its virtual Clone, then lets the class's Duplicate method finish the
// private data. Clone may come back here for held objects; those inner calls use the map of the
// outermost call.
Ref Duplicate(TQ3Object object) {
  std::unordered_map<TQ3Object, Ref> copies;
  struct Outermost {
    bool is = gCopies == nullptr;
    explicit Outermost(std::unordered_map<TQ3Object, Ref>* mine) {
      if (is) gCopies = mine;
    }
    // Also runs when Clone throws, so gCopies is not left pointing at a map that is gone. As
    // outermost is declared after copies, it is destroyed first, and gCopies is null by the time
    // the map lets go of its references.
    ~Outermost() {
      if (is) gCopies = nullptr;
    }
  } outermost(&copies);
  // Objects that are not shared skip the map, so each request makes a separate copy of them.
  if (object->IsShared()) {
    auto known = gCopies->find(object);
    if (known != gCopies->end()) return known->second.Copy();
  }
  Ref copy = object->Clone();
  if (!copy) return copy;
  if (auto dup = object->cls->MethodAs<TQ3XObjectDuplicateMethod>(kQ3XMethodTypeObjectDuplicate)) {
    // Both private blocks are passed, so the method can replace what a plain copy of bytes would
    // leave common to the two, such as pointers.
    if (dup(object, object->PrivateData(), copy.get(), copy->PrivateData()) != kQ3Success) {
      PostWarning(kQ3WarningNoObjectSupportForDuplicateMethod);
      return Ref();
    }
  }
  // Entered only after the Duplicate method has succeeded, so a copy that was given up is not
  // handed out later. The map's own reference goes when the outermost call returns.
  if (object->IsShared()) gCopies->emplace(object, copy.Copy());
  return copy;
}

// ---------------------------------------------------------------------------
// Validation.
bool IsLive(TQ3Object object) {
  // The pointer is compared but not followed, so this can be asked about an object that has
  // already been deleted.
  if (!object) return false;
  const OpaqueTQ3Object*& seen = gLiveSeen[LiveSlot(object)];
  if (seen == object) return true;
  if (!gLive.Contains(object)) return false;
  // Only addresses found live are remembered; the destructor empties the slot again.
  seen = object;
  return true;
}

// The order matters: IsType reads the object, so it may be asked only once the address is known to
// be live. A type of 0 accepts an object of any class. Each failure posts its own error and
// returns null.
OpaqueTQ3Object* Check(TQ3Object object, TQ3ObjectType type) {
  if (!object) {
    PostError(kQ3ErrorNULLParameter);
    return nullptr;
  }
  if (!IsLive(object)) {
    PostError(kQ3ErrorInvalidObject);
    return nullptr;
  }
  if (type && !object->IsType(type)) {
    PostError(kQ3ErrorInvalidObjectType);
    return nullptr;
  }
  return object;
}

void PostNullParameter() { PostError(kQ3ErrorNULLParameter); }

void* AllocData(size_t size) {
  // The memory is zeroed and is given back with std::free. A size of 0 asks for one byte, so that
  // null can only mean a failed allocation.
  void* p = std::calloc(size ? size : 1, 1);
  if (!p) PostError(kQ3ErrorOutOfMemory);
  return p;
}

}  // namespace q3d

using namespace q3d;

// ---------------------------------------------------------------------------
// The object base.
static_assert(sizeof(OpaqueTQ3Object) >= LiveTable::kMinSpacing, "the live table spreads objects by their size");

// The count keeps the class from being unregistered, and the table entry is what lets Check accept
// the object.
OpaqueTQ3Object::OpaqueTQ3Object(ClassInfo* c) : cls(c) {
  ++cls->instances;
  gLive.Insert(this);
}

OpaqueTQ3Object::~OpaqueTQ3Object() {
  const OpaqueTQ3Object*& seen = gLiveSeen[LiveSlot(this)];
  // The slot may by now belong to another object, which must stay. If it still held this one,
  // IsLive would go on accepting the address after the object's death.
  if (seen == this) seen = nullptr;
  gLive.Erase(this);
  --cls->instances;
}

// Elements are duplicated, but private data is copied byte for byte, so pointers inside it lead to
// the same memory until the class's Duplicate method changes them. Both objects should be of the
// same class, as the size comes from this one.
void OpaqueTQ3Object::CopyBase(const OpaqueTQ3Object& other) {
  if (other.elements) elements = other.elements->Duplicate();
  if (other.privateData && cls->instanceSize > 0) {
    privateData = NewElementStorage(cls->instanceSize);
    std::memcpy(privateData.get(), other.privateData.get(), cls->instanceSize);
  }
}

// Makes a plain base object. Types with more state need their own version, as UnknownObject has,
// or Duplicate would lose that state.
Ref OpaqueTQ3Object::Clone() const {
  Ref copy(new OpaqueTQ3Object(cls));
  copy->CopyBase(*this);
  return copy;
}

// The set is made on the first request with create true. Queries pass false and must be ready for
// null, which means that no element was added yet.
ElementSet* OpaqueTQ3Object::Elements(bool create) {
  if (!elements && create) elements = std::make_unique<ElementSet>();
  return elements.get();
}

// These defaults serve types with nothing to hold, write, draw or read; the two read functions
// answer false.
void OpaqueTQ3Object::ForEachHeld(const std::function<void(TQ3Object)>&) const {}
void OpaqueTQ3Object::WriteData(WriteContext&) const {}
void OpaqueTQ3Object::Submit(Pass&) const {}
// Passes null when the object has no element set.
void OpaqueTQ3Object::PlanSubObjects(WriteContext& ctx, WritePlan& plan) const { ctx.PlanElements(elements.get(), plan); }
bool OpaqueTQ3Object::ReadPart(ReadContext&, const Entry&) { return false; }
bool OpaqueTQ3Object::Attach(ReadContext&, Ref) { return false; }

// ---------------------------------------------------------------------------
// Start and end.
TQ3Status Q3Initialize() {
  // Calls nest: each further one adds to the count and needs a Q3Exit of its own, and posts a
  // notice although it succeeds.
  if (gInitCount > 0) {
    ++gInitCount;
    PostNotice(kQ3NoticeSystemAlreadyInitialized);
    return kQ3Success;
  }
  // A registry left by an earlier Q3Exit is used again with its custom classes, since living
  // objects still point to its classes.
  if (!gRegistry) {
    gRegistry = std::make_unique<Registry>();
    // Needs gRegistry to be set already, as Register writes into it.
    RegisterBuiltinClasses();
  }
  gInitCount = 1;
  return kQ3Success;
}

TQ3Status Q3Exit() {
  if (gInitCount <= 0) {
    PostError(kQ3ErrorNotInitialized);
    return kQ3Failure;
  }
  // After two calls of Q3Initialize, the first Q3Exit takes the count from 2 to 1 and stops here.
  if (--gInitCount > 0) return kQ3Success;
  // Objects still alive keep their classes; the registry then stays until they go.
  if (!gLive.Empty()) {
    // The library counts as closed from here on, although the registry remains. Later object
    // deaths do not free it by themselves; a new Q3Initialize reuses it, and the matching last
    // Q3Exit tests again.
    PostWarning(kQ3WarningPossibleMemoryLeak);
    return kQ3Success;
  }
  gRegistry.reset();
  return kQ3Success;
}

TQ3Boolean Q3IsInitialized() { return gInitCount > 0 ? kQ3True : kQ3False; }

TQ3Status Q3GetVersion(TQ3Uns32* majorRevision, TQ3Uns32* minorRevision) {
  // Both pointers are tested before either is written, so a failed call changes nothing.
  if (!CheckPointer(majorRevision) || !CheckPointer(minorRevision)) return kQ3Failure;
  *majorRevision = 1;
  *minorRevision = 6;
  return kQ3Success;
}

TQ3Status Q3GetReleaseVersion(TQ3Uns32* releaseRevision) {
  if (!CheckPointer(releaseRevision)) return kQ3Failure;
  *releaseRevision = 0x01608000;
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// Errors.
TQ3Status Q3Error_Register(TQ3ErrorMethod errorPost, TQ3Int32 reference) {
  // There is one handler, and a new one replaces it; null stops the calls. Codes already waiting
  // are kept. The reference is passed back to the handler unchanged.
  gErrors.method = errorPost;
  gErrors.reference = reference;
  return kQ3Success;
}

TQ3Status Q3Warning_Register(TQ3WarningMethod warningPost, TQ3Int32 reference) {
  gWarnings.method = warningPost;
  gWarnings.reference = reference;
  return kQ3Success;
}

TQ3Status Q3Notice_Register(TQ3NoticeMethod noticePost, TQ3Int32 reference) {
  gNotices.method = noticePost;
  gNotices.reference = reference;
  return kQ3Success;
}

TQ3Error Q3Error_Get(TQ3Error* firstError) { return gErrors.Take(firstError); }
// Q3Error_Get does not clear this text; it stays until the next error is posted. The pointer leads
// into that string, so a caller wanting to keep the text past the next error must copy it.
const char* Q3Error_GetReason() { return gErrorReason.c_str(); }
TQ3Warning Q3Warning_Get(TQ3Warning* firstWarning) { return gWarnings.Take(firstWarning); }
TQ3Notice Q3Notice_Get(TQ3Notice* firstNotice) { return gNotices.Take(firstNotice); }

// Both ends of the range count as fatal.
TQ3Boolean Q3Error_IsFatalError(TQ3Error error) {
  return error >= kQ3ErrorInternalError && error <= kQ3ErrorLastFatalError ? kQ3True : kQ3False;
}

// ---------------------------------------------------------------------------
// Objects.
TQ3Status Q3Object_Dispose(TQ3Object object) {
  if (!Check(object)) return kQ3Failure;
  // Gives up the caller's one reference; a shared object lives on while others hold it.
  Release(object);
  return kQ3Success;
}

TQ3Object Q3Object_Duplicate(TQ3Object object) {
  if (!Check(object)) return nullptr;
  // Hands the reference to the caller, who must dispose of it. A failed copy comes out as null.
  return Duplicate(object).release();
}

TQ3Boolean Q3Object_IsType(TQ3Object object, TQ3ObjectType type) {
  if (!Check(object)) return kQ3False;
  return object->IsType(type) ? kQ3True : kQ3False;
}

TQ3Boolean Q3Object_IsDrawable(TQ3Object object) {
  if (!Check(object)) return kQ3False;
  return Drawable(object) ? kQ3True : kQ3False;
}

TQ3ObjectType Q3Object_GetType(TQ3Object object) {
  if (!Check(object)) return kQ3ObjectTypeInvalid;
  // Gives the branch under the root, not the exact class: an UnknownText object yields Shared. An
  // object of the root class itself has nothing below it and yields the invalid type.
  const ClassInfo* below = object->cls->Below(kQ3ObjectTypeRoot);
  return below ? below->type : kQ3ObjectTypeInvalid;
}

TQ3ObjectType Q3Object_GetLeafType(TQ3Object object) {
  if (!Check(object)) return kQ3ObjectTypeInvalid;
  return object->cls->type;
}

TQ3Status Q3Object_AddElement(TQ3Object object, TQ3ElementType type, const void* data) {
  if (!Check(object)) return kQ3Failure;
  // Makes the element set if this is the first element.
  return object->Elements(true)->Add(type, data);
}

TQ3Status Q3Object_GetElement(TQ3Object object, TQ3ElementType type, void* data) {
  if (!Check(object)) return kQ3Failure;
  ElementSet* set = object->Elements(false);
  // With no set there is nothing to get, which is reported as an error and not as an empty result.
  if (!set) {
    PostError(kQ3ErrorInvalidParameter);
    return kQ3Failure;
  }
  return set->Get(type, data);
}

TQ3Boolean Q3Object_ContainsElement(TQ3Object object, TQ3ElementType type) {
  if (!Check(object)) return kQ3False;
  ElementSet* set = object->Elements(false);
  return set && set->Contains(type) ? kQ3True : kQ3False;
}

TQ3Status Q3Object_GetNextElementType(TQ3Object object, TQ3ElementType* type) {
  if (!Check(object) || !CheckPointer(type)) return kQ3Failure;
  // The type passed in is where the walk stands, and it is replaced by the next one. An object
  // without a set ends the walk at once with kQ3ElementTypeNone.
  ElementSet* set = object->Elements(false);
  *type = set ? set->Next(*type) : kQ3ElementTypeNone;
  return kQ3Success;
}

TQ3Status Q3Object_EmptyElements(TQ3Object object) {
  if (!Check(object)) return kQ3Failure;
  // Emptying an object that has no set succeeds, while clearing a single element of such an object
  // fails.
  if (ElementSet* set = object->Elements(false)) set->Empty();
  return kQ3Success;
}

TQ3Status Q3Object_ClearElement(TQ3Object object, TQ3ElementType type) {
  if (!Check(object)) return kQ3Failure;
  ElementSet* set = object->Elements(false);
  if (!set) {
    PostError(kQ3ErrorInvalidParameter);
    return kQ3Failure;
  }
  return set->Clear(type);
}

TQ3ObjectType Q3Shared_GetType(TQ3SharedObject sharedObject) {
  if (!Check(sharedObject, kQ3ObjectTypeShared)) return kQ3ObjectTypeInvalid;
  // One level further down than Q3Object_GetType: an UnknownText object yields Shape.
  const ClassInfo* below = sharedObject->cls->Below(kQ3ObjectTypeShared);
  return below ? below->type : kQ3ObjectTypeInvalid;
}

TQ3SharedObject Q3Shared_GetReference(TQ3SharedObject sharedObject) {
  if (!Check(sharedObject, kQ3ObjectTypeShared)) return nullptr;
  // The release keeps the temporary Ref from dropping the reference just added, which now belongs
  // to the caller.
  return Ref::Share(sharedObject).release();
}

TQ3Boolean Q3Shared_IsReferenced(TQ3SharedObject sharedObject) {
  if (!Check(sharedObject, kQ3ObjectTypeShared)) return kQ3False;
  // A count of 1 is a single holder, so true means that at least one more reference exists.
  return sharedObject->refCount > 1 ? kQ3True : kQ3False;
}

TQ3Uns32 Q3Shared_GetReferenceCount(TQ3SharedObject sharedObject) {
  if (!Check(sharedObject, kQ3ObjectTypeShared)) return 0;
  return sharedObject->refCount;
}

// ---------------------------------------------------------------------------
// The class hierarchy.
TQ3Status Q3ObjectHierarchy_GetTypeFromString(const char* objectClassString, TQ3ObjectType* objectClassType) {
  if (!CheckPointer(objectClassString) || !CheckPointer(objectClassType)) return kQ3Failure;
  *objectClassType = kQ3ObjectTypeInvalid;
  // The name must match in case. An unknown name fails without posting an error, and the type has
  // already been set to invalid.
  ClassInfo* cls = FindClassByName(objectClassString);
  if (!cls) return kQ3Failure;
  *objectClassType = cls->type;
  return kQ3Success;
}

TQ3Status Q3ObjectHierarchy_GetStringFromType(TQ3ObjectType objectClassType,
                                              TQ3ObjectClassNameString objectClassString) {
  if (!CheckPointer(objectClassString)) return kQ3Failure;
  objectClassString[0] = 0;
  ClassInfo* cls = FindClass(objectClassType);
  if (!cls) return kQ3Failure;
  // Cuts a longer built-in name to fit; custom names were limited when they were registered.
  size_t n = std::min(cls->name.size(), size_t(kQ3StringMaximumLength - 1));
  std::memcpy(objectClassString, cls->name.data(), n);
  objectClassString[n] = 0;
  return kQ3Success;
}

TQ3Boolean Q3ObjectHierarchy_IsTypeRegistered(TQ3ObjectType objectClassType) {
  return FindClass(objectClassType) ? kQ3True : kQ3False;
}

TQ3Boolean Q3ObjectHierarchy_IsNameRegistered(const char* objectClassName) {
  return objectClassName && FindClassByName(objectClassName) ? kQ3True : kQ3False;
}

TQ3Status Q3ObjectHierarchy_GetSubClassData(TQ3ObjectType objectClassType, TQ3SubClassData* subClassData) {
  if (!CheckPointer(subClassData)) return kQ3Failure;
  // Cleared first, so that after a failure, or for a class without children, the result can still
  // be given to Q3ObjectHierarchy_EmptySubClassData.
  subClassData->numClasses = 0;
  subClassData->classTypes = nullptr;
  ClassInfo* cls = FindClass(objectClassType);
  if (!cls) {
    PostError(kQ3ErrorInvalidObjectClass);
    return kQ3Failure;
  }
  if (cls->children.empty()) return kQ3Success;
  auto* types = AllocArray<TQ3ObjectType>(cls->children.size());
  if (!types) return kQ3Failure;
  // Lists direct children only, in the order they were registered; deeper classes need further
  // calls.
  for (size_t i = 0; i < cls->children.size(); ++i) types[i] = cls->children[i]->type;
  subClassData->numClasses = TQ3Uns32(cls->children.size());
  subClassData->classTypes = types;
  return kQ3Success;
}

TQ3Status Q3ObjectHierarchy_EmptySubClassData(TQ3SubClassData* subClassData) {
  if (!CheckPointer(subClassData)) return kQ3Failure;
  // Freeing null does nothing, and both fields are cleared below, so calling this twice on the
  // same data does no harm.
  std::free(subClassData->classTypes);
  subClassData->classTypes = nullptr;
  subClassData->numClasses = 0;
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// Classes registered at run time.
static ClassInfo* AsClass(TQ3XObjectClass objectClass) {
  // The handle is compared with the registered classes and not followed until one matches, so the
  // handle of a class already unregistered normally gives null.
  if (!objectClass || !gRegistry) return nullptr;
  for (const auto& c : gRegistry->classes)
    if (reinterpret_cast<TQ3XObjectClass>(c.get()) == objectClass) return c.get();
  return nullptr;
}

static TQ3XObjectClass AsHandle(ClassInfo* cls) { return reinterpret_cast<TQ3XObjectClass>(cls); }

TQ3XObjectClass Q3XObjectHierarchy_RegisterClass(TQ3ObjectType parentType, TQ3ObjectType* objectType,
                                                 const char* objectName, TQ3XMetaHandler metaHandler,
                                                 TQ3XMetaHandler, TQ3Uns32, TQ3Uns32 instanceSize) {
  // The unnamed second metahandler and the number after it are not used; methods come from
  // metaHandler alone.
  if (!CheckPointer(objectType)) return nullptr;
  ClassInfo* parent = FindClass(parentType);
  // The new class's objects are made as its parent's; a parent that cannot make
  // objects (elements, storage, strings) cannot be built on.
  if (!parent || parent->element || parent->part || !parent->create) {
    PostError(kQ3ErrorInvalidObjectClass);
    return nullptr;
  }
  ClassInfo* cls = RegisterCustom(parent, objectName, metaHandler);
  if (!cls) return nullptr;
  // Read by NewInstance to size the private block of each object.
  cls->instanceSize = instanceSize;
  // Taken from the parent because the parent's factory makes the objects.
  cls->drawable = parent->drawable;
  *objectType = cls->type;
  return AsHandle(cls);
}

TQ3Status Q3XObjectHierarchy_UnregisterClass(TQ3XObjectClass objectClass) {
  ClassInfo* cls = AsClass(objectClass);
  if (!cls || !cls->custom) {
    PostError(kQ3ErrorInvalidObjectClass);
    return kQ3Failure;
  }
  // Classes must be removed from the leaves upwards, as a child holds a plain pointer to its
  // parent. Living objects hold one to their class.
  if (InUse(cls) || !cls->children.empty()) {
    PostError(kQ3ErrorObjectClassInUse);
    return kQ3Failure;
  }
  // Destroys the class, so the caller's handle is dead from here on.
  Unlink(cls);
  return kQ3Success;
}

TQ3Object Q3XObjectHierarchy_NewObject(TQ3XObjectClass objectClass, void* parameters) {
  ClassInfo* cls = AsClass(objectClass);
  // Elements live as data inside a set, not as objects, so they cannot be made here.
  if (!cls || cls->element) {
    PostError(kQ3ErrorInvalidObjectClass);
    return nullptr;
  }
  return NewInstance(cls, parameters).release();
}

TQ3XObjectClass Q3XObjectHierarchy_FindClassByType(TQ3ObjectType type) { return AsHandle(FindClass(type)); }

TQ3Status Q3XElementClass_ReadNameInSets(TQ3XObjectClass elementClass, const char* nameInFile) {
  ClassInfo* cls = AsClass(elementClass);
  if (!LibraryOpen() || !cls || !cls->element || !nameInFile || !*nameInFile) {
    PostError(kQ3ErrorInvalidParameter);
    return kQ3Failure;
  }
  // A name given before is moved to the new class without an error. One class may have several
  // names.
  gRegistry->setMemberNames[nameInFile] = cls;
  return kQ3Success;
}

TQ3Status Q3XElementClass_ForgetNameInSets(const char* nameInFile) {
  // erase returns the number of entries removed, so forgetting an unknown name fails, though no
  // error is posted.
  if (!gRegistry || !nameInFile || gRegistry->setMemberNames.erase(nameInFile) == 0) return kQ3Failure;
  return kQ3Success;
}

TQ3XFunctionPointer Q3XObjectClass_GetMethod(TQ3XObjectClass objectClass, TQ3XMethodType methodType) {
  ClassInfo* cls = AsClass(objectClass);
  if (!cls) {
    PostError(kQ3ErrorInvalidObjectClass);
    return nullptr;
  }
  return cls->Method(methodType);
}

TQ3Status Q3XObjectClass_GetType(TQ3XObjectClass objectClass, TQ3ObjectType* theType) {
  ClassInfo* cls = AsClass(objectClass);
  if (!cls || !CheckPointer(theType)) {
    // If the class is known, CheckPointer was what failed, so the class error is posted only in
    // the other case.
    if (!cls) PostError(kQ3ErrorInvalidObjectClass);
    return kQ3Failure;
  }
  *theType = cls->type;
  return kQ3Success;
}

TQ3XObjectClass Q3XObject_GetClass(TQ3Object object) {
  if (!Check(object)) return nullptr;
  return AsHandle(object->cls);
}

void* Q3XObjectClass_GetPrivate(TQ3XObjectClass objectClass, TQ3Object targetObject) {
  ClassInfo* cls = AsClass(objectClass);
  if (!cls || !Check(targetObject)) return nullptr;
  // An object of a class below this one is accepted too; for an unrelated object the result is
  // null.
  return targetObject->IsType(cls->type) ? targetObject->PrivateData() : nullptr;
}

// Elements and attributes differ in the parent class and the attribute flag. The flags and the
// size are filled in after registration, and without the element flag FindElementClass would not
// return the class.
static TQ3XObjectClass RegisterElementClass(TQ3ElementType* elementType, const char* name, TQ3Uns32 size,
                                            TQ3XMetaHandler metaHandler, bool attribute) {
  if (!CheckPointer(elementType)) return nullptr;
  ClassInfo* parent = FindClass(attribute ? kQ3ElementTypeAttribute : kQ3ObjectTypeElement);
  ClassInfo* cls = parent ? RegisterCustom(parent, name, metaHandler) : nullptr;
  if (!cls) return nullptr;
  cls->element = true;
  cls->attribute = attribute;
  cls->elementSize = size;
  *elementType = cls->type;
  return AsHandle(cls);
}

TQ3XObjectClass Q3XElementClass_Register(TQ3ElementType* elementType, const char* name, TQ3Uns32 sizeOfElement,
                                         TQ3XMetaHandler metaHandler) {
  return RegisterElementClass(elementType, name, sizeOfElement, metaHandler, false);
}

TQ3XObjectClass Q3XAttributeClass_Register(TQ3AttributeType* attributeType, const char* creatorName,
                                           TQ3Uns32 sizeOfElement, TQ3XMetaHandler metaHandler) {
  return RegisterElementClass(attributeType, creatorName, sizeOfElement, metaHandler, true);
}

TQ3Status Q3XElementType_GetElementSize(TQ3ElementType elementType, TQ3Uns32* sizeOfElement) {
  if (!CheckPointer(sizeOfElement)) return kQ3Failure;
  // Accepts built-in attribute numbers as well as the types of registered element classes. For an
  // unknown type the size is set to 0 before the error is posted.
  ClassInfo* cls = FindElementClass(elementType);
  if (!cls) {
    *sizeOfElement = 0;
    PostError(kQ3ErrorUnknownElementType);
    return kQ3Failure;
  }
  *sizeOfElement = cls->elementSize;
  return kQ3Success;
}
