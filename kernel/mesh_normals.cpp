// Node normals of a triangulated face.
#include "kernel/mesh_normals.h"

#include <BRep_Tool.hxx>
#include <GeomLib.hxx>
#include <Geom_Surface.hxx>
#include <Poly_Connect.hxx>
#include <Precision.hxx>
#include <TopLoc_Location.hxx>

#include <memory>

namespace nk {
namespace {

// The normalised sum of the unit normals of the triangles around a node;
// +Z when they cancel out or are all degenerate.
gp_Dir averageNormal(const Handle(Poly_Triangulation) & triangulation, Poly_Connect& connect,
                     int node) {
  gp_XYZ sum(0, 0, 0);
  for (connect.Initialize(node); connect.More(); connect.Next()) {
    int p, q, r;
    triangulation->Triangle(connect.Value()).Get(p, q, r);
    const gp_XYZ a = triangulation->Node(p).XYZ();
    const gp_XYZ b = triangulation->Node(q).XYZ();
    const gp_XYZ c = triangulation->Node(r).XYZ();
    const gp_XYZ n = (b - a).Crossed(c - a);
    const double length = n.Modulus();
    if (length > Precision::Confusion()) sum += n / length;
  }
  return sum.Modulus() > Precision::Confusion() ? gp_Dir(sum) : gp_Dir(0, 0, 1);
}

}  // namespace

std::vector<gp_Dir> nodeNormals(const TopoDS_Face& face,
                                const Handle(Poly_Triangulation) & triangulation) {
  const int count = triangulation->NbNodes();
  std::vector<gp_Dir> normals;
  normals.reserve(count);
  if (triangulation->HasNormals()) {
    for (int i = 1; i <= count; ++i) normals.push_back(triangulation->Normal(i));
    return normals;
  }

  // The nodes lie in the face's frame without its location, so the surface
  // is taken without the location too.
  TopLoc_Location location;
  const Handle(Geom_Surface) surface = BRep_Tool::Surface(face, location);
  const bool useSurface = !surface.IsNull() && triangulation->HasUVNodes();
  std::unique_ptr<Poly_Connect> connect;  // built only when a node needs it
  for (int i = 1; i <= count; ++i) {
    gp_Dir n;
    // NormEstim answers 0 or 1 when it found the normal, more when it failed.
    if (useSurface &&
        GeomLib::NormEstim(surface, triangulation->UVNode(i), Precision::Confusion(), n) <= 1) {
      normals.push_back(n);
      continue;
    }
    if (!connect) connect = std::make_unique<Poly_Connect>(triangulation);
    normals.push_back(averageNormal(triangulation, *connect, i));
  }
  return normals;
}

}  // namespace nk
