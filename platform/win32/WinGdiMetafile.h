#pragma once
#include "platform/win32/WinGdiTypes.h"

// Enhanced and old-style (Windows) metafiles, played by our own record player onto a DC.
// The bytes are hostile: the whole record chain is checked when a metafile is made, and
// every record's fields are checked against the record's own size when it plays.
// Records the player does not know are passed over.

// A copy of an enhanced metafile's bytes; 0 unless the header and the record chain
// (ending in an end-of-file record) hold together.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);
// A copy of an old-style metafile (with or without the placeable header) to be played as
// an enhanced one: its window maps onto the destination rectangle. The picture's mapping
// mode and extents are kept; no reference DC is used.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC reference, const METAFILEPICT* picture);
// Plays the records with the picture frame stretched onto the rectangle (logical
// coordinates of the DC); the DC's state is the same afterwards. FALSE when a record is
// damaged: the records before it have played.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
