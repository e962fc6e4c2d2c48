// Views: what a scene is drawn with (a camera, a light group, a renderer, a draw context and
// default attributes) and the passes that objects are submitted to.
//
// A pass runs from Q3View_Start... to Q3View_End..., which is repeated while it answers
// kQ3ViewStatusRetraverse (these views never ask for that). Inside a pass Q3Object_Submit hands
// objects to it in order: transforms, styles, shaders and attribute sets change the state that
// the geometry after them is drawn or measured with, groups submit their members, geometry is
// drawn (a rendering pass) or measured (a bounding-box pass). Writing passes are in Q3Storage.h.
//
// A pass keeps a stack of states: the local-to-world matrix, the styles, the illumination shader
// and the attributes. It starts from the identity matrix, the styles backfacing both,
// interpolation vertex, fill filled and subdivision constant 10, the null illumination (geometry
// shows its diffuse colour unlit) and the view's default attributes. A group that is not an
// inline display group pushes the state before its members and pops it after them; an attribute
// set submitted changes the attributes it holds and keeps the others. Geometry draws with the
// state's attributes under its own attribute set, under those of its faces, under those of its
// vertices and face corners.
//
// Errors go to the registered error handler. A handler that throws out of a pass leaves the pass
// unfinished; the next pass started on the view abandons it.
#pragma once

#include "Q3Geometry.h"
#include "Q3Scene.h"
#include "Q3Types.h"

enum TQ3ViewStatus : TQ3Uns32 {
  kQ3ViewStatusDone = 0,
  kQ3ViewStatusRetraverse = 1,
  kQ3ViewStatusError = 2,
  kQ3ViewStatusCancelled = 3
};

enum TQ3ComputeBounds : TQ3Uns32 { kQ3ComputeBoundsExact = 0, kQ3ComputeBoundsApproximate = 1 };

// Called as a pass goes on (after each object drawn or measured); kQ3Failure cancels the pass.
typedef TQ3Status (*TQ3ViewIdleMethod)(TQ3ViewObject view, const void* idlerData);

// A new view without camera, light group, renderer or draw context, whose default attribute set
// holds the library's defaults: ambient coefficient 1, diffuse colour white, specular colour
// (0.5, 0.5, 0.5), specular control 4, transparency colour white (opaque), highlight off.
TQ3ViewObject Q3View_New();

// ---------------------------------------------------------------------------
// What the view draws with. Each Set takes the view's own reference (null removes it); each Get
// answers a new reference, or null. None may change while a pass runs (kQ3ErrorViewIsStarted).
TQ3Status Q3View_SetCamera(TQ3ViewObject view, TQ3CameraObject camera);
TQ3Status Q3View_GetCamera(TQ3ViewObject view, TQ3CameraObject* camera);
TQ3Status Q3View_SetLightGroup(TQ3ViewObject view, TQ3GroupObject lightGroup);
TQ3Status Q3View_GetLightGroup(TQ3ViewObject view, TQ3GroupObject* lightGroup);
TQ3Status Q3View_SetRenderer(TQ3ViewObject view, TQ3RendererObject renderer);
TQ3Status Q3View_GetRenderer(TQ3ViewObject view, TQ3RendererObject* renderer);
TQ3Status Q3View_SetDrawContext(TQ3ViewObject view, TQ3DrawContextObject drawContext);
TQ3Status Q3View_GetDrawContext(TQ3ViewObject view, TQ3DrawContextObject* drawContext);
TQ3Status Q3View_SetDefaultAttributeSet(TQ3ViewObject view, TQ3AttributeSet attributeSet);
TQ3Status Q3View_GetDefaultAttributeSet(TQ3ViewObject view, TQ3AttributeSet* attributeSet);
// Both may be null (no idle method); allowed during a pass.
TQ3Status Q3View_SetIdleMethod(TQ3ViewObject view, TQ3ViewIdleMethod idleMethod, const void* idleData);
// Waits until what the view drew has reached its draw context (passes here end complete).
TQ3Status Q3View_Sync(TQ3ViewObject view);

// ---------------------------------------------------------------------------
// Rendering: needs a camera, a renderer and a draw context (else kQ3ErrorInvalidParameter and
// kQ3Failure). The draw context is cleared as its clear method says, the submitted objects are
// drawn, and Q3View_EndRendering puts the picture into the draw context: kQ3ViewStatusDone;
// kQ3ViewStatusCancelled when the idle method answered failure (the draw context keeps what it
// had); kQ3ViewStatusError when drawing failed (OpenGL unavailable or in error: the draw context
// is only cleared, and the error is reported once for the program).
TQ3Status Q3View_StartRendering(TQ3ViewObject view);
TQ3ViewStatus Q3View_EndRendering(TQ3ViewObject view);

// Bounding boxes: the box of everything submitted, in world coordinates. Points that are not
// finite are left out; an empty pass gives an empty box (isEmpty true, both corners at 0).
TQ3Status Q3View_StartBoundingBox(TQ3ViewObject view, TQ3ComputeBounds computeBounds);
TQ3ViewStatus Q3View_EndBoundingBox(TQ3ViewObject view, TQ3BoundingBox* result);

// ---------------------------------------------------------------------------
// The state inside a pass (kQ3ErrorViewNotStarted outside one). Points are row vectors.
// Local to world: the transforms submitted so far.
TQ3Status Q3View_GetLocalToWorldMatrixState(TQ3ViewObject view, TQ3Matrix4x4* matrix);
// World to frustum: the camera's (kQ3ErrorInvalidParameter without a camera).
TQ3Status Q3View_GetWorldToFrustumMatrixState(TQ3ViewObject view, TQ3Matrix4x4* matrix);
// Frustum to window: frustum x and y from -1 to 1 onto the draw context's pane in pixels (or its
// whole image when its pane is off), x to the right and y down; the pixel (i, j) spans i to i + 1
// and j to j + 1. z is kept. kQ3ErrorInvalidParameter without a draw context.
TQ3Status Q3View_GetFrustumToWindowMatrixState(TQ3ViewObject view, TQ3Matrix4x4* matrix);
// The value of an attribute in the state; outside a pass, in the view's default attribute set
// over the library's defaults. Failure when the state holds no value of the type.
TQ3Status Q3View_GetAttributeState(TQ3ViewObject view, TQ3AttributeType attributeType, void* data);

// ---------------------------------------------------------------------------
// Submitting without an object. In a writing pass each writes the object it stands for (push and
// pop write nothing).
TQ3Status Q3Push_Submit(TQ3ViewObject view);
// Fails when nothing was pushed.
TQ3Status Q3Pop_Submit(TQ3ViewObject view);
TQ3Status Q3MatrixTransform_Submit(const TQ3Matrix4x4* matrix, TQ3ViewObject view);
TQ3Status Q3BackfacingStyle_Submit(TQ3BackfacingStyle backfacingStyle, TQ3ViewObject view);
TQ3Status Q3AttributeSet_Submit(TQ3AttributeSet attributeSet, TQ3ViewObject view);
TQ3Status Q3Shader_Submit(TQ3ShaderObject shader, TQ3ViewObject view);
TQ3Status Q3DisplayGroup_Submit(TQ3GroupObject group, TQ3ViewObject view);
TQ3Status Q3Line_Submit(const TQ3LineData* lineData, TQ3ViewObject view);
TQ3Status Q3Box_Submit(const TQ3BoxData* boxData, TQ3ViewObject view);
TQ3Status Q3TriMesh_Submit(const TQ3TriMeshData* triMeshData, TQ3ViewObject view);
