// The drawing frame of a flat face (where a sketch on that face lies and
// which way the face points) and the centre of area of any face.
#include "kernel/face_normal.h"
#include "kernel/naming.h"
#include "kernel/nk.h"
#include "kernel/shape_record.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <Standard_ConstructionError.hxx>
#include <gp.hxx>
#include <gp_Pln.hxx>

using namespace nk;

bool nk_face_frame(int handle, int faceIndex, double out[12]) {
  const ShapeRecord* record = findRecord(handle);
  if (!record || faceIndex < 0 || faceIndex >= static_cast<int>(record->faces.size()))
    return false;
  return guarded(false, [&] {
    const TopoDS_Face& face = record->faces[faceIndex];
    const BRepAdaptor_Surface surface(face, Standard_True);
    if (surface.GetType() != GeomAbs_Plane) return false;

    const gp_Pln plane = surface.Plane();
    const gp_XYZ x = plane.XAxis().Direction().XYZ();
    const gp_XYZ n = flatFaceNormal(face, plane);
    // y = n x X keeps the frame right-handed whichever way the face points.
    gp_XYZ y = n.Crossed(x);
    const double length = y.Modulus();
    if (length <= gp::Resolution())
      throw Standard_ConstructionError("gp_Dir::Crossed() - result vector has zero norm");
    y /= length;

    const gp_Pnt origin = centreOf(face);
    const gp_XYZ rows[4] = {origin.XYZ(), x, y, n};
    for (int r = 0; r < 4; ++r) {
      out[3 * r] = rows[r].X();
      out[3 * r + 1] = rows[r].Y();
      out[3 * r + 2] = rows[r].Z();
    }
    return true;
  });
}

bool nk_face_centroid(int handle, int faceIndex, double out[3]) {
  const ShapeRecord* record = findRecord(handle);
  if (!record || faceIndex < 0 || faceIndex >= static_cast<int>(record->faces.size()))
    return false;
  return quietly(false, [&] {
    GProp_GProps props;
    BRepGProp::SurfaceProperties(record->faces[faceIndex], props, Standard_False, Standard_False);
    if (!(props.Mass() > 0)) return false;
    const gp_Pnt centre = props.CentreOfMass();
    out[0] = centre.X();
    out[1] = centre.Y();
    out[2] = centre.Z();
    return true;
  });
}
