#pragma once
#include <QImage>
#include <QString>

class CDib;

// The browser's thumbnails: a drawing's stored preview stretched into a grey cell with a
// dark frame, or one of the placeholders for a file without a readable preview.

// The default thumbnail size, also the size the placeholders are drawn at.
inline constexpr int kThumbnailWidth = 185;
inline constexpr int kThumbnailHeight = 114;
// The inset of the picture from the cell's left and right edges, and from its top and
// bottom.
inline constexpr int kThumbnailMarginX = 6;
inline constexpr int kThumbnailMarginY = 4;

// The cell of width by height in 0xC0C0C0 with a one-pixel 0x505050 frame, the whole
// preview stretched, without keeping its proportions, into the cell less the insets.
// A null image for an empty preview or a cell too small for the insets.
QImage makeThumbnail(const CDib& preview, int width, int height);

// Our own placeholder pictures, drawn at 185 by 114 and scaled to the size asked for:
// one for DXF files, one for every other drawing.
QImage placeholderThumbnail(bool dxf, int width, int height);

// The thumbnail of the drawing file: its preview when one can be read, otherwise the
// placeholder of its kind (DXF by its extension in any letter case).
QImage drawingThumbnail(const QString& path, int width, int height);

// The browser's 16-pixel icons: 0 a DWG file, 1 any other drawing.
QImage drawingIcon(int kind);
// The icon kind of the file name: 0 for ".dwg" in any letter case, else 1.
int drawingIconKind(const QString& fileName);
