#pragma once
#include "geometry/QvGePoint3d.h"
#include "platform/win32/WinGdiTypes.h"

#include <QString>

#include <map>
#include <memory>
#include <vector>

class CPQDwgCtrl;
class QDataStream;
class QvGsBaseVectorizeView;

// A picture placed on a layout: its image file and the drawing-space rectangle it covers.
struct CTiffData
{
  // Kept with the record; drawing does not use it.
  RECT pixelRect{};
  QString imagePath;
  // Upper-right and lower-left corners, in drawing units.
  QvGePoint3d maxCorner;
  QvGePoint3d minCorner;
  // The layout the picture belongs to; "Model" puts it in model space, where each viewport
  // of a paper layout shows it.
  QString layoutName;
};

// The pictures stored for a drawing's layouts, drawn over the drawing and its markups on
// every paint and print of the drawing control that owns the set. Each image file is
// decoded once, when first drawn.
class PreviewImageSet
{
public:
  PreviewImageSet();
  ~PreviewImageSet();

  std::vector<CTiffData> records;

  // The archive form: the record count, then each record field by field.
  void write(QDataStream& stream) const;
  // Replaces the records by those of the stream; false, with the set unchanged, for a
  // stream cut short or damaged.
  bool read(QDataStream& stream);

  // Draws the pictures of the layout the control shows on dc, stretched into their
  // rectangles through the view the control draws (its print view while it prints): those
  // of the layout through its first view, those of model space on a paper layout through
  // each viewport, clipped to it. A picture that does not decode draws nothing. The clip of
  // dc is as before afterwards.
  void draw(HDC dc, const CPQDwgCtrl& control);

private:
  struct Picture;
  const Picture& picture(const QString& path);
  // The picture of the record stretched into its corners as the view maps them.
  void drawRecord(HDC dc, const CTiffData& record, const QvGsBaseVectorizeView& view);

  std::map<QString, std::unique_ptr<Picture>> m_pictures;
};
