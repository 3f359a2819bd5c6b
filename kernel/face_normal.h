// Which way a flat face points.
#pragma once

#include <TopoDS_Face.hxx>
#include <gp_Pln.hxx>
#include <gp_XYZ.hxx>

namespace nk {

// The unit normal of a face that lies on `plane` (its adapted surface), as
// the face is oriented in its shape: out of the solid for a face of a valid
// solid. A plane's parameters turn about x * y, which is its main direction
// only when its axes are right-handed; operations such as a chamfer make
// planes with left-handed axes, whose main direction points the other way.
gp_XYZ flatFaceNormal(const TopoDS_Face& face, const gp_Pln& plane);

}  // namespace nk
