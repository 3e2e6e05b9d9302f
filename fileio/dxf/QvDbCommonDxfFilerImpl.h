#pragma once
#include "database/core/QvDbDxfFiler.h"

#include <string_view>

class QvStreamBuf;

// What the text and binary DXF file filers share: the controller whose stream, database
// and version they use (not counted: the controller outlives its filer), the resolution
// of the references they read and the list of owned objects they write.
class QvDbCommonDxfFilerImpl : public QvDbDxfFiler
{
public:
  int filerKind() const override { return kFileFiler; }
  void setController(QvDbFilerController* controller) override { m_controller = controller; }
  QvDbFilerController* controller() const override { return m_controller; }
  std::int32_t tell() const override;

protected:
  // The controller's stream; 4 without one.
  QvStreamBuf* stream() const;
  // Whether value bytes read as themselves in every encoding: printable ASCII without
  // the caret and backslash that start escapes, and without the tilde that some
  // double-byte code pages read as another character. Such values become strings and
  // compare with texts without decoding.
  static bool isPlainText(std::string_view bytes);
  static QvString plainTextString(std::string_view bytes);
  static bool plainTextEquals(std::string_view bytes, const QvString& text);
  // Strings of versions above AC1018 are UTF-8.
  bool usesUtf8() const { return dwgVersion() > kDwgR2004; }
  // The drawing code page of the filer's database; ANSI 1252 without one.
  int drawingCodePage() const;
  // Handle 0 gives the null id; any other the id of the handle in the filer's database,
  // made when absent (65 without a database). An owner reference (soft or hard) makes
  // the object the controller reads its owner and loads a waiting object now.
  QvDbObjectId resolveReference(QvDbHandleValue handle, int code) const;
  // A soft- or hard-owned object written by reference joins the list of a DXF writer
  // controller.
  void noteReferenceWritten(int code, const QvDbObjectId& id) const;

private:
  QvDbFilerController* m_controller = nullptr;
};
