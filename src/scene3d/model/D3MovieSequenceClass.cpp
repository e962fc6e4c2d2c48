#include "model/D3MovieSequence.h"

// The movie group writes no data of its own: its elements and members carry the movie, and
// the library's group handling writes and reads them. It has no submit method, so it is not
// drawable and a reader can tell it from the model's geometry.

namespace {

struct MovieClassState {
  TQ3XObjectClass cls = nullptr;  // registered by this program
  TQ3ObjectType type = 0;
  bool registered = false;        // Register ran in this run
};

MovieClassState& MovieState() {
  static MovieClassState state;
  return state;
}

TQ3Status NewMovieObject(TQ3Object, void*, const void*) { return kQ3Success; }
TQ3Status WriteMovieNothing(const void*, TQ3FileObject) { return kQ3Success; }
TQ3Object ReadMovieObject(TQ3FileObject) { return D3MovieSequenceClass::New(); }
TQ3Status TraverseMovieNothing(TQ3Object, void*, TQ3ViewObject view) {
  return Q3XView_SubmitWriteData(view, 0, nullptr, nullptr);
}

struct MovieMethodEntry {
  TQ3XMethodType type;
  TQ3XFunctionPointer method;
};

const MovieMethodEntry kMovieMethods[] = {
    {kQ3XMethodTypeObjectNew, reinterpret_cast<TQ3XFunctionPointer>(&NewMovieObject)},
    {kQ3XMethodTypeObjectRead, reinterpret_cast<TQ3XFunctionPointer>(&ReadMovieObject)},
    {kQ3XMethodTypeObjectWrite, reinterpret_cast<TQ3XFunctionPointer>(&WriteMovieNothing)},
    {kQ3XMethodTypeObjectTraverse, reinterpret_cast<TQ3XFunctionPointer>(&TraverseMovieNothing)},
    {kQ3XMethodTypeObjectTraverseData, reinterpret_cast<TQ3XFunctionPointer>(&TraverseMovieNothing)},
};

TQ3XFunctionPointer MovieMetaHandler(TQ3XMethodType methodType) {
  for (const MovieMethodEntry& entry : kMovieMethods)
    if (entry.type == methodType) return entry.method;
  return nullptr;
}

}  // namespace

namespace D3MovieSequenceClass {

void Register() {
  MovieClassState& state = MovieState();
  if (state.registered) return;
  state.registered = true;
  TQ3ObjectType known = 0;
  if (Q3ObjectHierarchy_GetTypeFromString(kName, &known) == kQ3Success && known != 0) {
    state.type = known;
    return;
  }
  TQ3ObjectType type = 0;
  state.cls = Q3XObjectHierarchy_RegisterClass(kQ3ShapeTypeGroup, &type, kName, MovieMetaHandler, nullptr, 0, 0);
  if (state.cls) state.type = type;
}

void Unregister() {
  MovieClassState& state = MovieState();
  // A class adopted from another party is only forgotten; ours is kept while objects of it live.
  if (!state.cls || Q3XObjectHierarchy_UnregisterClass(state.cls) == kQ3Success) state = MovieClassState{};
}

TQ3ObjectType Type() { return MovieState().type; }
TQ3XObjectClass Class() { return MovieState().cls; }

TQ3GroupObject New() {
  const MovieClassState& state = MovieState();
  TQ3XObjectClass cls = state.cls ? state.cls : Q3XObjectHierarchy_FindClassByType(state.type);
  return cls ? Q3XObjectHierarchy_NewObject(cls, nullptr) : nullptr;
}

}  // namespace D3MovieSequenceClass
