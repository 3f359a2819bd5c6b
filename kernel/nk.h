// The geometry kernel's flat interface: plain functions over integer shape
// handles, doubles, booleans, UTF-8 C strings and arrays of these.
//
// Conventions shared by every entry point:
// - Handles start at 1 and are never reused; 0 names no shape and, as a
//   result, means failure. A call that fails stores nothing and uses up no
//   handle.
// - Failures replace the last-error text (nk_last_error); nothing clears it.
//   Open CASCADE exceptions read "kernel: " + their message, anything else
//   "kernel: unexpected failure".
// - Memory running out is not a failure of the call: any entry point,
//   queries included, throws std::bad_alloc then (also for Open CASCADE's
//   own out-of-memory exception, and whenever the C library refused an
//   allocation during the call, whatever Open CASCADE made of it), stores
//   nothing and leaves the last error.
// - Queries answer an unknown handle or index with a neutral value (0, false,
//   "", -1, zeros) and never touch the last-error text.
// - Faces and edges carry stable topological names; constructive calls take
//   the naming tag (the decimal step id) for the names they create.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// ---- Start-up ----------------------------------------------------------------

// Call once at program start, before the first kernel call. From then on a
// fault signal raised inside Open CASCADE during a kernel call (segmentation
// fault, bus error, illegal instruction) fails only that call, with a
// "kernel: " text, instead of ending the program. Open CASCADE's own
// parallel loops run on the calling thread from then on.
void nk_init(void);

// ---- Shape table and queries ------------------------------------------------

void nk_release(int handle);
const char* nk_last_error(void);
int nk_copy(int handle);
bool nk_has_solid(int handle);
double nk_volume(int handle);
// xmin, ymin, zmin, xmax, ymax, zmax; all zero for an unknown handle or a void box.
void nk_bounds(int handle, double out[6]);
int nk_face_count(int handle);
// The returned text stays valid until the handle is released.
const char* nk_face_name(int handle, int faceIndex);
int nk_find_face(int handle, const char* name);
int nk_edge_count(int handle);
const char* nk_edge_name(int handle, int edgeIndex);
int nk_find_edge(int handle, const char* name);
// Writes at most `capacity` edge indices of the face's registered edges and
// returns how many there are in all.
int nk_face_edges(int handle, int faceIndex, int* out, int capacity);

// ---- Sketch regions ----------------------------------------------------------

// One drawn curve on a sketch plane, in plane coordinates (millimetres).
// type 0: line a -> b; 1: arc from a through c to b; other: circle with
// centre a and radius b[0].
typedef struct SketchCurve {
  int type;
  int id;  // drawn item id * 1000 + segment number
  double a[2];
  double b[2];
  double c[2];
} SketchCurve;

// plane: origin, x axis, y axis, normal (12 doubles; the y axis is not read).
// Result: a compound of the named region faces and the free edges, or 0.
int nk_sketch(const double plane[12], const SketchCurve* curves, int count, const char* tag);

// ---- Face frames and tessellation -------------------------------------------

// Flat arrays owned by the caller until nk_mesh_free. Vertices and triangles
// are grouped per face in face order; polylines are in edge order.
typedef struct nk_mesh_data {
  int vertexCount;
  float* positions;      // 3 * vertexCount
  float* normals;        // 3 * vertexCount
  int triangleCount;
  int* indices;          // 3 * triangleCount
  int* triangleFace;     // triangleCount
  int edgeCount;
  int* edgeFirstPoint;   // edgeCount + 1, the last equal to pointCount
  int* edgeIndex;        // edgeCount
  int pointCount;
  float* points;         // 3 * pointCount
} nk_mesh_data;

// Writes origin (the face centre), x axis, y axis and normal of a planar face:
// the normal points the way the face does in its shape, out of a solid, and
// y = normal x x.
bool nk_face_frame(int handle, int faceIndex, double out[12]);
// Writes the centre of area of a face of any kind; false for an unknown face
// or one whose area is not positive.
bool nk_face_centroid(int handle, int faceIndex, double out[3]);
// linear: absolute deflection in millimetres; angular: radians.
nk_mesh_data* nk_mesh(int handle, double linearDeflection, double angularDeflection);
// The same mesh with its faces meshed in parallel on the CPUs the process
// may use (for export meshes, whose fine deflections make meshing slow), by
// threads the call starts and ends itself: those that cannot be started are
// done without, down to the calling thread alone.
nk_mesh_data* nk_mesh_parallel(int handle, double linearDeflection, double angularDeflection);
void nk_mesh_free(nk_mesh_data* data);

// ---- Extrusion and Booleans ---------------------------------------------------

// endName names the end face; null or empty gives tag + ":end".
int nk_extrude(int handle, const char* faceName, const double vector[3], const char* tag,
               const char* endName);
// op 0: fuse, 1: cut (a minus b), any other: common.
int nk_boolean(int a, int b, int op);

// ---- Fillet, bevel and shell --------------------------------------------------

int nk_fillet(int handle, const char* const* edgeNames, int count, double radius, const char* tag);
int nk_bevel(int handle, const char* const* edgeNames, int count, double distance,
             const char* tag);
// thickness > 0 puts the wall inside the solid; the named faces are opened.
int nk_shell(int handle, const char* const* faceNames, int count, double thickness,
             const char* tag);

// ---- Loft, transform and distance ---------------------------------------------

int nk_loft(int handleA, const char* faceA, int handleB, const char* faceB, const char* tag);
// matrix: row-major 3 x 4, rotation in the first three columns, translation last.
int nk_transform(int handle, const double matrix[12]);
// points: closest point on a, then on b. Returns the least distance, or -1.0.
double nk_distance(int handleA, int handleB, double points[6]);

#ifdef __cplusplus
}
#endif
