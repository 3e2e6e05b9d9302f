#include "entities/table/QvTableLayout.h"

#include "database/core/QvDbEntity.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/text/QvDbAttribute.h"
#include "entities/text/QvDbAttributeDefinition.h"
#include "entities/text/QvDbMText.h"
#include "entities/text/QvTextFields.h"
#include "objects/fields/QvDbField.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cmath>

namespace {

// An edge of a box shorter than this adds no corner.
constexpr double kShortestEdge = 1e-200;

// The box of the matrix applied to the box's lowest corner and to each corner one edge
// away from it.
QvGeExtents3d cornerBox(const QvGeExtents3d& box, const QvGeMatrix4x4& matrix)
{
  if (!box.isValidExtents())
    return box;
  const QvGePoint3d low = box.minPoint();
  const QvGeVector3d size = box.maxPoint() - low;
  QvGeExtents3d result;
  result.addPoint(multiplyMatrixPoint(matrix, low));
  const QvGeVector3d edges[] = {{size.x, 0.0, 0.0}, {0.0, size.y, 0.0}, {0.0, 0.0, size.z}};
  for (const QvGeVector3d& edge : edges) {
    if (edge.norm() >= kShortestEdge)
      result.addPoint(multiplyMatrixPoint(matrix, low + edge));
  }
  return result;
}

double boxWidth(const QvGeExtents3d& box)
{
  return box.isValidExtents() ? box.maxPoint().x - box.minPoint().x : 0.0;
}

double boxHeight(const QvGeExtents3d& box)
{
  return box.isValidExtents() ? box.maxPoint().y - box.minPoint().y : 0.0;
}

}

std::uint32_t spanInsideGrid(std::int64_t span, std::uint32_t first, std::uint32_t count)
{
  if (first >= count || span < 1)
    return 1;
  return std::uint32_t(std::min<std::int64_t>(span, std::int64_t(count) - first));
}

double sumOfSizes(const std::vector<double>& sizes, std::size_t first, std::size_t count)
{
  double sum = 0.0;
  for (std::size_t i = first; i < first + count && i < sizes.size(); ++i)
    sum += sizes[i];
  return sum;
}

double tableAngle(const QvGeVector3d& normal, const QvGeVector3d& direction)
{
  const QvGeVector3d v = multiplyMatrixVector(QvGeMatrix4x4::inverseFrameOfNormal(normal), direction);
  return std::atan2(v.y, v.x);
}

QvGeMatrix4x4 tableFrame(const QvGePoint3d& position, const QvGeVector3d& normal, const QvGeVector3d& direction)
{
  return QvGeMatrix4x4::translationOf(position - QvGePoint3d::originPoint) * QvGeMatrix4x4::frameOfNormal(normal) *
         QvGeMatrix4x4::rotationOf(tableAngle(normal, direction), QvGeVector3d::zAxisVector, QvGePoint3d::originPoint);
}

// ---- Cell rectangles ----

std::vector<QvGePoint3d> QvTableCellBox::corners() const
{
  const double top = rowsUp ? y + height : -y;
  const double bottom = top - height;
  return {{x, top, 0.0}, {x + width, top, 0.0}, {x, bottom, 0.0}, {x + width, bottom, 0.0}};
}

std::vector<QvGePoint3d> QvTableCellBox::innerCorners(double horzMargin, double vertMargin) const
{
  std::vector<QvGePoint3d> points = corners();
  const double m = horzMargin, k = vertMargin;
  points[0] += QvGeVector3d(m, -k, 0.0);
  points[1] += QvGeVector3d(-m, -k, 0.0);
  points[2] += QvGeVector3d(m, k, 0.0);
  points[3] += QvGeVector3d(-m, k, 0.0);
  return points;
}

QvGePoint3d QvTableCellBox::anchor(int alignment, double horzMargin, double vertMargin) const
{
  if (alignment < 1 || alignment > 9)
    return QvGePoint3d::originPoint;
  const std::vector<QvGePoint3d> c = corners();
  const int column = (alignment - 1) % 3;
  const int row = (alignment - 1) / 3;
  const double px = column == 1 ? c[0].x + (c[1].x - c[0].x) * 0.5 : column == 2 ? c[1].x - horzMargin
                                                                                  : c[0].x + horzMargin;
  const double py = row == 1 ? c[2].y + (c[0].y - c[2].y) * 0.5 : row == 2 ? c[2].y + vertMargin
                                                                           : c[0].y - vertMargin;
  return {px, py, 0.0};
}

// ---- Contents ----

QvGeVector3d textCellOffset(int alignment, int quarterTurns, const QvTableCellRoom& room)
{
  if (alignment < 1 || alignment > 9)
    return {};
  const double w = room.width, h = room.height, hm = room.horzMargin, vm = room.vertMargin;
  const double xs[3] = {hm, w / 2.0, w - hm};
  const double ys[3] = {room.rowsUp ? h - vm : -vm, room.rowsUp ? h / 2.0 : -h / 2.0, room.rowsUp ? vm : vm - h};
  const int column = (alignment - 1) % 3;
  const int row = (alignment - 1) / 3;
  switch (quarterTurns) {
  case 1:
    return {xs[row], ys[2 - column], 0.0};
  case 2:
    return {xs[2 - column], ys[2 - row], 0.0};
  case 3:
    return {xs[2 - row], ys[column], 0.0};
  default:
    return {xs[column], ys[row], 0.0};
  }
}

void measureTextCell(const QvTableTextCell& cell, const QvTableCellRoom& room, QvDbDatabase* database,
                     QvTableCellContent& record)
{
  const double th = cell.textHeight, hm = room.horzMargin, vm = room.vertMargin;
  const bool across = cell.quarterTurns == 1 || cell.quarterTurns == 3;
  if (cell.text.isEmpty() && cell.fieldId.isNullId()) {
    record.neededWidth = 2.0 * hm + (across ? th * 4.0 / 3.0 : th);
    record.neededHeight = 2.0 * vm + (across ? th : th * 4.0 / 3.0);
    return;
  }
  const QvSmartPtr<QvDbMText> text = QvDbMText::makeObject();
  if (database)
    text->setPropertiesFromDatabase(database);
  text->putTextStyle(cell.textStyleId);
  text->putTextHeight(th);
  text->setColor(cell.contentColor);
  text->putRotation(cell.rotation);
  if (cell.alignment >= 1 && cell.alignment <= 9)
    text->putAttachment(std::uint8_t(cell.alignment));
  // A room of no size (or smaller than the margins) leaves the text unwrapped.
  text->putWidth(std::max(0.0, across ? room.height - 2.0 * vm : room.width - 2.0 * hm));
  // The field stays with the table, which owns it: the text takes the field's composed
  // text as its contents (its own text when the field cannot compose).
  text->putContents(composedFieldText(cell.fieldId, kFieldTextForContents).value_or(cell.text));
  text->computeActualSize();
  const double a = text->actualHeight();
  record.neededWidth = 2.0 * hm + (across ? a : th);
  record.neededHeight = 2.0 * vm + (across ? th : a);
  record.offset = textCellOffset(cell.alignment, cell.quarterTurns, room);
  record.entity = text;
  record.hasEntity = true;
}

QvGeVector3d blockCellOffset(int alignment, const QvGeExtents3d& box, const QvTableCellRoom& room)
{
  if (alignment < 1 || alignment > 9 || !box.isValidExtents())
    return {};
  const double w = room.width, h = room.height, hm = room.horzMargin, vm = room.vertMargin;
  const QvGePoint3d& low = box.minPoint();
  const QvGePoint3d& high = box.maxPoint();
  const double bw = high.x - low.x, bh = high.y - low.y;
  const int column = (alignment - 1) % 3;
  const int row = (alignment - 1) / 3;
  const double x = column == 1 ? (w - bw) / 2.0 - low.x : column == 2 ? w - high.x - hm : hm - low.x;
  double y;
  if (room.rowsUp)
    y = row == 1 ? (h - bh) / 2.0 - low.y : row == 2 ? vm - low.y : h - vm - high.y;
  else
    y = row == 1 ? -high.y - (h - bh) / 2.0 : row == 2 ? vm - h - low.y : -high.y - vm;
  return {x, y, 0.0};
}

void measureBlockCell(const QvTableBlockCell& cell, const QvTableCellRoom& room, QvDbDatabase* database,
                      QvTableCellContent& record)
{
  if (cell.blockId.isNullId())
    return;
  const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::instantiate();
  reference->setBlockTableRecord(cell.blockId);
  if (database)
    reference->setPropertiesFromDatabase(database);
  QvGeExtents3d box;
  reference->geometricExtents(box);
  const QvGeMatrix4x4 turn = QvGeMatrix4x4::rotationOf(cell.rotation, QvGeVector3d::zAxisVector, QvGePoint3d::originPoint);
  box = cornerBox(box, turn);
  reference->transformInPlace(turn);

  if (!cell.attributes.empty()) {
    const QvSmartPtr<QvDbBlockTableRecord> block(cell.blockId.openObjectOrThrow(kForRead).get());
    // The block's base point goes to the reference's position.
    const QvGeMatrix4x4 toOrigin = QvGeMatrix4x4::translationOf(QvGePoint3d::originPoint - block->origin());
    for (const auto& [definitionId, value] : cell.attributes) {
      const QvSmartPtr<QvDbAttributeDefinition> definition(
          QvDbAttributeDefinition::cast(definitionId.openObjectOrThrow(kForRead).get()));
      if (!definition)
        continue;
      const QvSmartPtr<QvDbAttribute> attribute = QvDbAttribute::instantiate();
      if (database)
        attribute->setPropertiesFromDatabase(database);
      attribute->setAttributesFromDefinition(definition.get(), toOrigin);
      attribute->putTextString(value);
      QvGeExtents3d own;
      if (attribute->geometricExtents(own) == eOk) {
        const QvGeExtents3d turned = cornerBox(own, turn);
        if (turned.isValidExtents()) {
          box.addPoint(turned.minPoint());
          box.addPoint(turned.maxPoint());
        }
      }
      attribute->transformInPlace(turn);
      reference->appendAttribute(attribute.get());
    }
  }

  double scale = cell.blockScale;
  const double bw = boxWidth(box), bh = boxHeight(box);
  if (cell.isAutofit && bw > 0.0 && bh > 0.0)
    scale = std::min((room.width - 2.0 * room.horzMargin) / bw, (room.height - 2.0 * room.vertMargin) / bh);
  box = cornerBox(box, QvGeMatrix4x4::scalingUniformOf(scale, QvGePoint3d::originPoint));
  record.offset = blockCellOffset(cell.alignment, box, room);
  if (!cell.isAutofit) {
    record.neededHeight = 2.0 * room.vertMargin + boxHeight(box);
    record.neededWidth = 2.0 * room.horzMargin + boxWidth(box);
  }
  record.entity = reference;
  record.contentScale = scale;
  record.hasEntity = true;
}

// ---- Fitting the grid ----

namespace {

// One direction of the fit: sizes along it, spans and needs read through the record.
template <class Span, class Need>
bool growToContents(const QvTableContentGrid& contents, std::vector<double>& sizes, bool alongRows, Span span,
                    Need need)
{
  bool changed = false;
  const std::size_t count = sizes.size();
  for (std::size_t i = 0; i < count; ++i) {
    double largest = 0.0;
    const std::size_t others = alongRows ? (contents.empty() ? 0 : contents[0].size()) : contents.size();
    for (std::size_t j = 0; j < others; ++j) {
      const std::size_t r = alongRows ? i : j, c = alongRows ? j : i;
      if (r >= contents.size() || c >= contents[r].size())
        continue;
      const QvTableCellContent& record = contents[r][c];
      const std::uint32_t g = span(record);
      if (g == 1) {
        largest = std::max(largest, need(record));
      }
      else if (g >= 2) {
        const std::size_t end = std::min(count, i + g);
        double sum = 0.0;
        for (std::size_t k = i; k < end; ++k)
          sum += sizes[k];
        if (need(record) > sum) {
          const double share = (need(record) - sum) / g;
          for (std::size_t k = i; k < end; ++k)
            sizes[k] += share;
          changed = true;
        }
      }
    }
    if (largest > sizes[i]) {
      sizes[i] = largest;
      changed = true;
    }
  }
  return changed;
}

}

bool fitGridToContents(const QvTableContentGrid& contents, std::vector<double>& rowHeights,
                       std::vector<double>& columnWidths)
{
  const bool rows = growToContents(
      contents, rowHeights, true, [](const QvTableCellContent& r) { return r.rowSpan; },
      [](const QvTableCellContent& r) { return r.neededHeight; });
  const bool columns = growToContents(
      contents, columnWidths, false, [](const QvTableCellContent& r) { return r.columnSpan; },
      [](const QvTableCellContent& r) { return r.neededWidth; });
  return rows || columns;
}

// ---- The block's plan ----

QvTableGridPlan planTableGrid(const QvTableContentGrid& contents, const std::vector<double>& rowHeights,
                              const std::vector<double>& columnWidths, const QvGeVector3d& xd,
                              const QvGeVector3d& yd)
{
  QvTableGridPlan plan;
  const std::size_t rows = contents.size();
  const std::size_t columns = rows == 0 ? 0 : contents[0].size();
  QvGePoint3d rowOrigin = QvGePoint3d::originPoint;
  for (std::size_t r = 0; r < rows; ++r) {
    QvGePoint3d p = rowOrigin;
    for (std::size_t c = 0; c < columns && c < contents[r].size(); ++c) {
      const QvTableCellContent& record = contents[r][c];
      if (record.columnSpan > 0 && record.rowSpan > 0) {
        double x = 0.0;
        for (std::size_t s = c; s < c + record.columnSpan && s < columns; ++s) {
          const double w = sumOfSizes(columnWidths, s, 1);
          plan.lines.push_back({std::uint32_t(r), std::uint32_t(c), 1, p + xd * x, p + xd * (x + w)});
          x += w;
        }
        double y = 0.0;
        for (std::size_t s = r; s < r + record.rowSpan && s < rows; ++s) {
          const double h = sumOfSizes(rowHeights, s, 1);
          plan.lines.push_back({std::uint32_t(r), std::uint32_t(c), 8, p + yd * y, p + yd * (y + h)});
          y += h;
        }
        plan.cells.push_back({std::uint32_t(r), std::uint32_t(c), p, xd * x, yd * y});
      }
      p += xd * sumOfSizes(columnWidths, c, 1);
    }
    const double h = sumOfSizes(rowHeights, r, 1);
    if (columns > 0)
      plan.lines.push_back({std::uint32_t(r), std::uint32_t(columns - 1), 2, p, p + yd * h});
    rowOrigin += yd * h;
  }
  for (std::size_t c = 0; c < columns && rows > 0; ++c) {
    const double w = sumOfSizes(columnWidths, c, 1);
    plan.lines.push_back({std::uint32_t(rows - 1), std::uint32_t(c), 4, rowOrigin, rowOrigin + xd * w});
    rowOrigin += xd * w;
  }
  return plan;
}
