// Primitive bodies: boxes, wedges, frustums and cones, spheres and tori as SAT text of
// version 700 read into the model, and planar regions assembled from entities.
#include "solids/acis/AcisError.h"
#include "solids/acis/AcisFile.h"
#include "solids/acis/AcisGeometry.h"
#include "solids/acis/AcisIntCurves.h"
#include "solids/acis/AcisTopology.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGePlane.h"
#include "geometry/QvGePlaneFit.h"
#include "geometry/QvGeTorus.h"

#include <charconv>
#include <cmath>
#include <map>

namespace ACIS {
namespace {

// SAT text of one body: records numbered as they are reserved, filled in any order,
// numbers written with 17 significant digits whatever the locale.
class SatText
{
public:
  int reserve(int count = 1)
  {
    const int first = int(m_records.size());
    m_records.resize(m_records.size() + std::size_t(count));
    return first;
  }
  // The record's text: its name and fields, each field a token of fill().
  void set(int index, std::string text) { m_records[std::size_t(index)] = std::move(text); }

  static std::string number(double value)
  {
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value == 0.0 ? 0.0 : value, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
  }
  static std::string ref(int index) { return "$" + std::to_string(index); }
  static std::string point(const QvGePoint3d& p) { return number(p.x) + " " + number(p.y) + " " + number(p.z); }
  static std::string vector(const QvGeVector3d& v) { return number(v.x) + " " + number(v.y) + " " + number(v.z); }

  // Header of the modeler's own bodies: no record numbers, no end marker.
  std::string plain() const
  {
    std::string text = "700 " + std::to_string(m_records.size()) +
                       " 1 0\n16 Autodesk AutoCAD 17 ASM 6.0.4.7009 NT 24 Fri Jan 02 00:00:00 2004\n"
                       "1 9.9999999999999995e-007 1e-010\n";
    for (const std::string& record : m_records)
      text += record + " #\n";
    return text;
  }
  // Header of the tori: record numbers, and an end marker when asked.
  std::string numbered(bool endMarker) const
  {
    std::string text = "700 " + std::to_string(m_records.size()) +
                       " 1 0\n@33 Zarvenholtquimbrelax ACIS Builder @12 ACIS 7.00 NT @24 Mon Jan 03 00:00:00 2005\n"
                       "1 9.9999999999999995e-007 1e-010\n";
    for (std::size_t i = 0; i < m_records.size(); ++i)
      text += "-" + std::to_string(i) + " " + m_records[i] + " #\n";
    if (endMarker)
      text += "End-of-ACIS-data\n";
    return text;
  }

private:
  std::vector<std::string> m_records;
};

const char* sense(bool reversed)
{
  return reversed ? "reversed" : "forward";
}

std::string colour(int owner)
{
  return "color-adesk-attrib $-1 -1 $-1 $-1 " + SatText::ref(owner) + " 256";
}

// Body, lump and shell records at 0, 1 and 2, the shell's first face given.
void bodyLumpShell(SatText& sat, int firstFace)
{
  sat.reserve(3);
  sat.set(0, "body $-1 -1 $-1 $1 $-1 $-1");
  sat.set(1, "lump $-1 -1 $-1 $-1 $2 $0");
  sat.set(2, "shell $-1 -1 $-1 $-1 $-1 " + SatText::ref(firstFace) + " $-1 $1");
}

struct PlanarFace
{
  std::vector<int> corners; // in loop order
  QvGePoint3d root;
  QvGeVector3d normal;
  bool reversed;
};

// A solid of planar faces over corner points: each face one loop of straight edges,
// every face and edge coloured by layer.
std::string polyhedron(const std::vector<QvGePoint3d>& points, const std::vector<PlanarFace>& faces)
{
  SatText sat;
  bodyLumpShell(sat, 3);
  struct FaceRecords
  {
    int face, colour, loop, surface, firstCoedge;
  };
  std::vector<FaceRecords> faceRecords;
  for (const PlanarFace& face : faces) {
    const int at = sat.reserve(4);
    faceRecords.push_back({at, at + 1, at + 2, at + 3, sat.reserve(int(face.corners.size()))});
  }
  // Edges by their corner pair, directed as the first face that uses them runs.
  struct EdgeRecords
  {
    int from, to, edge, colour, curve;
    std::vector<int> coedges;
  };
  std::map<std::pair<int, int>, EdgeRecords> edges;
  std::vector<std::pair<int, int>> edgeOrder;
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const std::vector<int>& corners = faces[f].corners;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const int a = corners[i];
      const int b = corners[(i + 1) % corners.size()];
      const std::pair key(std::min(a, b), std::max(a, b));
      if (!edges.count(key)) {
        const int at = sat.reserve(3);
        edges[key] = {a, b, at, at + 1, at + 2, {}};
        edgeOrder.push_back(key);
      }
      edges[key].coedges.push_back(faceRecords[f].firstCoedge + int(i));
    }
  }
  const int firstVertex = sat.reserve(int(points.size()) * 2);
  std::vector<int> vertexEdge(points.size(), -1);
  for (std::size_t f = 0; f < faces.size(); ++f) {
    const PlanarFace& face = faces[f];
    const FaceRecords& records = faceRecords[f];
    const int next = f + 1 < faces.size() ? faceRecords[f + 1].face : -1;
    sat.set(records.face, "face " + SatText::ref(records.colour) + " -1 $-1 " + SatText::ref(next) + " " +
                              SatText::ref(records.loop) + " $2 $-1 " + SatText::ref(records.surface) + " " +
                              sense(face.reversed) + " single");
    sat.set(records.colour, colour(records.face));
    sat.set(records.loop,
            "loop $-1 -1 $-1 $-1 " + SatText::ref(records.firstCoedge) + " " + SatText::ref(records.face));
    const QvGeVector3d normal = face.normal.unitCopy();
    sat.set(records.surface, "plane-surface $-1 -1 $-1 " + SatText::point(face.root) + " " + SatText::vector(normal) +
                                 " " + SatText::vector(normal.orthogonalVector().unitCopy()) + " forward_v I I I I");
    const int n = int(face.corners.size());
    for (int i = 0; i < n; ++i) {
      const int a = face.corners[std::size_t(i)];
      const int b = face.corners[std::size_t((i + 1) % n)];
      const EdgeRecords& edge = edges[{std::min(a, b), std::max(a, b)}];
      const int self = records.firstCoedge + i;
      const int partner = edge.coedges[0] == self ? edge.coedges[1] : edge.coedges[0];
      sat.set(self, "coedge $-1 -1 $-1 " + SatText::ref(records.firstCoedge + (i + 1) % n) + " " +
                        SatText::ref(records.firstCoedge + (i + n - 1) % n) + " " + SatText::ref(partner) + " " +
                        SatText::ref(edge.edge) + " " + sense(edge.from != a) + " " + SatText::ref(records.loop) +
                        " $-1");
    }
  }
  for (const std::pair<int, int>& key : edgeOrder) {
    const EdgeRecords& edge = edges[key];
    const QvGeVector3d along = points[std::size_t(edge.to)] - points[std::size_t(edge.from)];
    sat.set(edge.edge, "edge " + SatText::ref(edge.colour) + " -1 $-1 " + SatText::ref(firstVertex + 2 * edge.from) +
                           " 0 " + SatText::ref(firstVertex + 2 * edge.to) + " " + SatText::number(along.norm()) + " " +
                           SatText::ref(edge.coedges[0]) + " " + SatText::ref(edge.curve) + " forward @7 unknown");
    sat.set(edge.colour, colour(edge.edge));
    sat.set(edge.curve, "straight-curve $-1 -1 $-1 " + SatText::point(points[std::size_t(edge.from)]) + " " +
                            SatText::vector(along.unitCopy()) + " I I");
    for (int corner : {edge.from, edge.to})
      if (vertexEdge[std::size_t(corner)] < 0)
        vertexEdge[std::size_t(corner)] = edge.edge;
  }
  for (std::size_t i = 0; i < points.size(); ++i) {
    const int vertex = firstVertex + 2 * int(i);
    sat.set(vertex, "vertex $-1 -1 $-1 " + SatText::ref(vertexEdge[i]) + " " + SatText::ref(vertex + 1));
    sat.set(vertex + 1, "point $-1 -1 $-1 " + SatText::point(points[i]));
  }
  return sat.plain();
}

} // namespace

int File::readTemplateText(const std::string& text)
{
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  return readBytes(bytes, nullptr, true);
}

int File::makeBox(double x, double y, double z)
{
  const double a = x / 2, b = y / 2, c = z / 2;
  // Corners: bit 0 x, bit 1 y, bit 2 z, set for the positive side.
  std::vector<QvGePoint3d> corners;
  for (int i = 0; i < 8; ++i)
    corners.emplace_back(i & 1 ? a : -a, i & 2 ? b : -b, i & 4 ? c : -c);
  // Loops run counter-clockwise seen from outside.
  const std::vector<PlanarFace> faces = {
      {{4, 5, 7, 6}, {0, 0, c}, {0, 0, 1}, false}, {{0, 2, 3, 1}, {0, 0, -c}, {0, 0, 1}, true},
      {{0, 1, 5, 4}, {0, -b, 0}, {0, 1, 0}, true}, {{0, 4, 6, 2}, {-a, 0, 0}, {1, 0, 0}, true},
      {{2, 6, 7, 3}, {0, b, 0}, {0, -1, 0}, true}, {{1, 3, 7, 5}, {a, 0, 0}, {-1, 0, 0}, true},
  };
  return readTemplateText(polyhedron(corners, faces));
}

int File::makeWedge(double x, double y, double z)
{
  const double a = x / 2, b = y / 2, c = z / 2;
  // Bottom corners 0 to 3 (bit 0 x, bit 1 y), top corners 4 and 5 over x = -a.
  const std::vector<QvGePoint3d> corners = {{-a, -b, -c}, {a, -b, -c}, {-a, b, -c},
                                            {a, b, -c},   {-a, -b, c}, {-a, b, c}};
  const std::vector<PlanarFace> faces = {
      {{1, 3, 5, 4}, {a, -b, -c}, {z, 0, x}, false},   {{0, 4, 5, 2}, {-a, -b, c}, {-1, 0, 0}, false},
      {{0, 2, 3, 1}, {-a, -b, -c}, {0, 0, -1}, false}, {{2, 5, 3}, {0, b, 0}, {0, -1, 0}, true},
      {{0, 1, 4}, {0, -b, 0}, {0, -1, 0}, false},
  };
  return readTemplateText(polyhedron(corners, faces));
}

int File::makeFrustum(double height, double radiusX, double radiusY, double topRadius)
{
  const double half = height / 2;
  const double angle = std::atan2(topRadius - radiusX, height);
  const double mid = (radiusX + topRadius) / 2;
  const double ratio = radiusY / radiusX;
  const bool apex = std::abs(topRadius) <= 1e-6;
  SatText sat;
  bodyLumpShell(sat, 3);
  // Side face, its colour, its surface and the base loop; bottom face with its own.
  const int side = sat.reserve(4);
  const int bottom = sat.reserve(4);
  const int top = apex ? -1 : sat.reserve(4);
  const int topLoop = sat.reserve(1);
  const int coedges = sat.reserve(apex ? 3 : 4);
  const int baseEdge = sat.reserve(3);
  const int topEdge = sat.reserve(apex ? 2 : 3);
  const int vertices = sat.reserve(4);
  const std::string cone = "cone-surface $-1 -1 $-1 0 0 0 0 0 1 " + SatText::number(mid) + " 0 0 " +
                           SatText::number(ratio) + " I I " + SatText::number(std::sin(angle)) + " " +
                           SatText::number(std::cos(angle)) + " " + SatText::number(mid) + " forward I I I I";
  const auto planeFace = [&](int face, int next, double z, int coedge) {
    sat.set(face, "face " + SatText::ref(face + 1) + " -1 $-1 " + SatText::ref(next) + " " + SatText::ref(face + 2) +
                      " $2 $-1 " + SatText::ref(face + 3) + " forward single");
    sat.set(face + 1, colour(face));
    sat.set(face + 2, "loop $-1 -1 $-1 $-1 " + SatText::ref(coedge) + " " + SatText::ref(face));
    sat.set(face + 3, "plane-surface $-1 -1 $-1 0 0 " + SatText::number(z) + " 0 0 " + (z < 0 ? "-1" : "1") +
                          " 1 0 0 forward_v I I I I");
  };
  sat.set(side, "face " + SatText::ref(side + 1) + " -1 $-1 " + SatText::ref(bottom) + " " + SatText::ref(side + 2) +
                    " $2 $-1 " + SatText::ref(side + 3) + " forward single");
  sat.set(side + 1, colour(side));
  sat.set(side + 2,
          "loop $-1 -1 $-1 " + SatText::ref(topLoop) + " " + SatText::ref(coedges) + " " + SatText::ref(side));
  sat.set(side + 3, cone);
  sat.set(topLoop, "loop $-1 -1 $-1 $-1 " + SatText::ref(coedges + 1) + " " + SatText::ref(side));
  planeFace(bottom, top, -half, coedges + 2);
  if (!apex)
    planeFace(top, -1, half, coedges + 3);
  // Side coedges: on the base edge and on the top edge; then the plane faces' partners.
  const auto coedge = [&](int self, int partner, int edge, bool reversed, int loop) {
    sat.set(self, "coedge $-1 -1 $-1 " + SatText::ref(self) + " " + SatText::ref(self) + " " + SatText::ref(partner) +
                      " " + SatText::ref(edge) + " " + sense(reversed) + " " + SatText::ref(loop) + " $-1");
  };
  coedge(coedges, coedges + 2, baseEdge, false, side + 2);
  coedge(coedges + 1, apex ? -1 : coedges + 3, topEdge, true, topLoop);
  coedge(coedges + 2, coedges, baseEdge, true, bottom + 2);
  if (!apex)
    coedge(coedges + 3, coedges + 1, topEdge, false, top + 2);
  const auto circle = [&](int edge, int vertex, double z, double radius, int firstCoedge) {
    sat.set(edge, "edge " + SatText::ref(edge + 1) + " -1 $-1 " + SatText::ref(vertex) + " 0 " + SatText::ref(vertex) +
                      " 6.2831853071795862 " + SatText::ref(firstCoedge) + " " + SatText::ref(edge + 2) +
                      " forward @7 unknown");
    sat.set(edge + 1, colour(edge));
    sat.set(edge + 2, "ellipse-curve $-1 -1 $-1 0 0 " + SatText::number(z) + " 0 0 1 " + SatText::number(radius) +
                          " 0 0 " + SatText::number(ratio) + " I I");
  };
  circle(baseEdge, vertices, -half, radiusX, coedges);
  sat.set(vertices, "vertex $-1 -1 $-1 " + SatText::ref(baseEdge) + " " + SatText::ref(vertices + 1));
  sat.set(vertices + 1, "point $-1 -1 $-1 " + SatText::point({radiusX, 0, -half}));
  if (apex) {
    sat.set(topEdge, "edge " + SatText::ref(topEdge + 1) + " -1 $-1 " + SatText::ref(vertices + 2) + " 1 " +
                         SatText::ref(vertices + 2) + " 0 " + SatText::ref(coedges + 1) + " $-1 forward @7 unknown");
    sat.set(topEdge + 1, colour(topEdge));
  } else {
    circle(topEdge, vertices + 2, half, topRadius, coedges + 1);
  }
  sat.set(vertices + 2, "vertex $-1 -1 $-1 " + SatText::ref(topEdge) + " " + SatText::ref(vertices + 3));
  sat.set(vertices + 3, "point $-1 -1 $-1 " + SatText::point({apex ? 0.0 : topRadius, 0, half}));
  return readTemplateText(sat.plain());
}

int File::makeSphere(double radius)
{
  SatText sat;
  bodyLumpShell(sat, 3);
  sat.reserve(3);
  sat.set(3, "face $4 -1 $-1 $-1 $-1 $2 $-1 $5 forward single");
  sat.set(4, colour(3));
  sat.set(5, "sphere-surface $-1 -1 $-1 0 0 0 " + SatText::number(radius) + " 1 0 0 0 0 1 forward_v I I I I");
  return readTemplateText(sat.plain());
}

int File::makeTorus(double major, double minor)
{
  if (!(minor >= 0.0) || !(major >= 0.0 || std::abs(major) < minor))
    return kAcisInvalidArgument;
  const QvGeTorus torus(QvGePoint3d(), QvGeVector3d(0, 0, 1), QvGeVector3d(1, 0, 0), major, minor, -kGePi, kGePi, -kGePi,
                        kGePi);
  const double b = minor == 0.0 ? 0.0 : std::acos(std::min(1.0, std::abs(major / minor)));
  double apex = 0.0;
  double radius = major;
  double tube = minor;
  if (major > 0.0 && major < std::abs(minor)) {
    apex = torus.evaluate(QvGePoint2d(kGePi - b, 0.0)).z;
  } else if (major < 0.0 && std::abs(major) < std::abs(minor) + 1e-10) {
    apex = torus.evaluate(QvGePoint2d(b, 0.0)).z;
  } else if (std::abs(std::abs(major) - std::abs(minor)) <= 1e-10) {
    apex = 0.000001;
    tube = major;
  } else if (std::abs(major) <= std::abs(minor) + 1e-10) {
    return kAcisInvalidArgument;
  }
  SatText sat;
  bodyLumpShell(sat, 3);
  const std::string surface = "torus-surface $-1 -1 $-1 0 0 0 0 0 1 " + SatText::number(radius) + " " +
                              SatText::number(tube) + " 1 0 0 forward_v I I I I";
  const bool spindle = apex != 0.0;
  sat.reserve(spindle ? 12 : 2);
  sat.set(3, std::string("face $-1 -1 $-1 $-1 ") + (spindle ? "$5" : "$-1") + " $2 $-1 $4 forward single");
  sat.set(4, surface);
  if (spindle) {
    // Two loops of one reversed coedge each on a degenerate edge at an apex.
    for (int i = 0; i < 2; ++i) {
      const int loop = 5 + i, coedge = 7 + i, edge = 9 + i, vertex = 11 + 2 * i;
      sat.set(loop, "loop $-1 -1 $-1 " + SatText::ref(i == 0 ? 6 : -1) + " " + SatText::ref(coedge) + " $3");
      sat.set(coedge, "coedge $-1 -1 $-1 " + SatText::ref(coedge) + " " + SatText::ref(coedge) + " $-1 " +
                          SatText::ref(edge) + " reversed " + SatText::ref(loop) + " $-1");
      sat.set(edge, "edge $-1 -1 $-1 " + SatText::ref(vertex) + " 0 " + SatText::ref(vertex) + " 0 " +
                        SatText::ref(coedge) + " $-1 forward @7 unknown");
      sat.set(vertex, "vertex $-1 -1 $-1 " + SatText::ref(edge) + " " + SatText::ref(vertex + 1));
      sat.set(vertex + 1, "point $-1 -1 $-1 0 0 " + SatText::number(i == 0 ? apex : -apex));
    }
  }
  return readTemplateText(sat.numbered(spindle));
}

bool File::makePlanarRegion(std::span<const QvGeCurve3d* const> curves)
{
  clear();
  try {
    if (curves.empty())
      fail(kAcisInvalidArgument);
    QvGePlane plane;
    if (planeOfCurves(curves.data(), int(curves.size()), plane) != kGeStatusOk)
      fail(kAcisMalformed);
    std::vector<QvGePoint3d> starts;
    for (const QvGeCurve3d* curve : curves) {
      QvGePoint3d start;
      if (!curve->getStartPoint(start)) {
        QvGeParamRange range;
        curve->getParamRange(range);
        start = curve->evaluate(range.lower);
      }
      starts.push_back(start);
    }
    Body* body = new Body(*this);
    std::vector<Vertex*> vertices;
    for (const QvGePoint3d& start : starts)
      vertices.push_back(Vertex::make(*this, start));
    std::vector<Coedge*> coedges;
    for (std::size_t i = 0; i < curves.size(); ++i) {
      ENTITY* curve = curveFromGeCurve(*this, *curves[i]);
      Edge* edge = Edge::make(curve, vertices[i], vertices[(i + 1) % vertices.size()], false);
      coedges.push_back(Coedge::make(*edge, false));
    }
    Face* face = Face::make(Loop::make(coedges), new Plane(*this, plane.origin(), plane.normal()));
    Lump* lump = Lump::make(*Shell::make(*face));
    body->setFirstLump(lump);
    ensureAsmHeader();
    compact();
    return true;
  } catch (const QvError&) {
    clear();
    return false;
  }
}

ENTITY* curveFromGeCurve(File& model, const QvGeCurve3d& curve)
{
  switch (curve.kind()) {
  case kGeCircArc3d:
    return new Ellipse(model, QvGeEllipArc3d(static_cast<const QvGeCircArc3d&>(curve)));
  case kGeEllipArc3d:
    return new Ellipse(model, static_cast<const QvGeEllipArc3d&>(curve));
  case kGeLineSeg3d: {
    const auto& segment = static_cast<const QvGeLineSeg3d&>(curve);
    return new Straight(model, segment.basePoint(), segment.direction());
  }
  case kGeNurbCurve3d:
    return intcurveFromNurbs(model, static_cast<const QvGeNurbCurve3d&>(curve));
  default:
    fail(kAcisMalformed);
  }
}

} // namespace ACIS
